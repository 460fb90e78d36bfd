#include "web/page_render.h"

#include "web/html_pages.h"
#include "web/page_pictures.h"
#include "web/web_json.h"

#include <QUrl>

namespace {

const QByteArray kHtml = "text/html; charset=utf-8";
const QByteArray kCsv = "text/csv; charset=utf-8";
const QByteArray kUtf8Bom = "\xEF\xBB\xBF";

WebResponse csvDownload(const QByteArray& csv, const QString& fileName)
{
    WebResponse r(200, kCsv, kUtf8Bom + csv);
    r.header("Content-Disposition", dispositionOf(fileName, true));
    return r;
}

WebResponse picture(QByteArray bytes, bool pdf, const QString& fileName = {})
{
    if (bytes.isEmpty())
        return WebResponse(500, "text/plain; charset=utf-8", "The picture could not be made.\n");
    WebResponse r(200, pdf ? "application/pdf" : "image/svg+xml", std::move(bytes));
    if (!fileName.isEmpty())
        r.header("Content-Disposition", dispositionOf(fileName, false));
    return r;
}

WebResponse noPictures(const Viewer* viewer)
{
    MessagePage m{501, QStringLiteral("No pictures"),
                  QStringLiteral("This server draws no pictures.")};
    return WebResponse(501, kHtml, htmlOf(m, viewer, nullptr));
}

WebResponse message(const MessagePage& m, Format format, const Viewer* viewer)
{
    WebResponse r = format == Format::Json
                        ? WebResponse(m.status, "application/json", errorJson(m.text))
                        : WebResponse(m.status, kHtml, htmlOf(m, viewer, nullptr));
    if (m.retrySeconds > 0)
        r.header("Retry-After", QByteArray::number(m.retrySeconds));
    return r;
}

QString teamFileName(const TeamPage& t, const char* extension)
{
    const QString who = !t.team             ? QStringLiteral("Team")
                        : t.team->isEmpty() ? QStringLiteral("Without a team")
                                            : QStringLiteral("Team ") + *t.team;
    return QStringLiteral("%1 %2.%3").arg(who, t.day, QLatin1String(extension));
}

WebResponse team(const TeamPage& t, Format format, const Viewer* viewer, const WebPictures* p)
{
    const TeamStatus empty;
    const TeamStatus& status = t.view ? t.view->status : empty;
    switch (format) {
    case Format::Html:
        return WebResponse(200, kHtml, htmlOf(t, viewer, p));
    case Format::Csv:
        return csvDownload(teamCsv(status), QStringLiteral("team.csv"));
    case Format::Json:
        return WebResponse(200, "application/json",
                           teamJson(status, t.view ? t.view->athleteIds : std::vector<int64_t>()));
    case Format::Svg:
        return p && p->available() ? picture(teamSvg(t, *p), false) : noPictures(viewer);
    case Format::Pdf:
        return p && p->available() ? picture(teamPdf(t, *p), true, teamFileName(t, "pdf"))
                                   : noPictures(viewer);
    }
    return {};
}

WebResponse athlete(const AthletePage& a, Format format, const Viewer* viewer, const WebPictures* p)
{
    switch (format) {
    case Format::Html:
        return WebResponse(200, kHtml, htmlOf(a, viewer, p));
    case Format::Csv:
        return csvDownload(trialsCsv(a.history),
                           QStringLiteral("athlete-%1-trials.csv").arg(a.athleteId));
    case Format::Json:
        return WebResponse(200, "application/json", trialsJson(a.athleteId, a.history));
    case Format::Svg:
        return p && p->available() ? picture(trendSvg(a, *p, TrendSize::Download), false)
                                   : noPictures(viewer);
    case Format::Pdf:
        return p && p->available()
                   ? picture(reportPdf(a, *p), true,
                             QStringLiteral("%1 %2.pdf")
                                 .arg(QString::fromStdString(a.history.name), a.day))
                   : noPictures(viewer);
    }
    return {};
}

WebResponse board(const BoardPage& b, Format format, const Viewer* viewer)
{
    switch (format) {
    case Format::Html:
        return WebResponse(200, kHtml, htmlOf(b, viewer, nullptr));
    case Format::Json:
        return WebResponse(200, "application/json", b.json ? *b.json : boardJson(*b.view));
    case Format::Csv: // the day's trials, as "tensa42-cli board --trials --format csv"
        return csvDownload(
            QByteArray::fromStdString(dayTrialsCsv(*b.trials)),
            QStringLiteral("trials-%1.csv").arg(QString::fromStdString(b.view->date)));
    default:
        return {};
    }
}

} // namespace

QByteArray dispositionOf(const QString& fileName, bool attachment)
{
    QByteArray plain;
    for (const QChar c : fileName) {
        const char16_t u = c.unicode();
        plain +=
            u >= 0x20 && u < 0x7f && u != '"' && u != '\\' && u != '/' ? static_cast<char>(u) : '_';
    }
    QString safe = fileName;
    safe.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QByteArray(attachment ? "attachment" : "inline") + "; filename=\"" + plain +
           "\"; filename*=UTF-8''" + QUrl::toPercentEncoding(safe);
}

WebResponse renderPage(const PageModel& model, Format format, const Viewer* viewer,
                       const WebPictures* pictures)
{
    WebResponse r;
    if (const auto* m = std::get_if<MessagePage>(&model)) {
        r = message(*m, format, viewer);
    } else if (const auto* to = std::get_if<RedirectTo>(&model)) {
        r = WebResponse(303, "text/plain; charset=utf-8", "See " + to->location.toUtf8() + "\n");
        r.header("Location", to->location.toUtf8());
    } else if (const auto* l = std::get_if<LoginPage>(&model)) {
        r = WebResponse(l->status, kHtml, htmlOf(*l, nullptr, nullptr));
        if (l->retryAfter > 0)
            r.header("Retry-After", QByteArray::number(l->retryAfter));
    } else if (const auto* t = std::get_if<TeamPage>(&model)) {
        r = team(*t, format, viewer, pictures);
    } else if (const auto* a = std::get_if<AthletePage>(&model)) {
        r = athlete(*a, format, viewer, pictures);
    } else if (const auto* tr = std::get_if<AthleteTrend>(&model)) {
        if (format == Format::Json)
            r = WebResponse(200, "application/json",
                            trendJson(tr->page.athleteId, tr->page.history,
                                      tr->page.testAsked ? tr->page.testType : std::nullopt,
                                      tr->page.metric, tr->page.swc));
    } else if (const auto* list = std::get_if<AthleteList>(&model)) {
        if (format == Format::Json)
            r = WebResponse(200, "application/json", athletesJson(list->athletes, list->labels));
    } else if (const auto* b = std::get_if<BoardPage>(&model)) {
        r = board(*b, format, viewer);
    }
    if (r.contentType.isEmpty())
        r = WebResponse(500, "text/plain; charset=utf-8", "This page cannot be written so.\n");
    return r;
}
