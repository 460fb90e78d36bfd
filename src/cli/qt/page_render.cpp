#include "cli/qt/page_render.h"

#include "core/reports/analysis_report.h"
#include "core/reports/report_lists.h"
#include "gui/toolkit/painter_surface.h"

#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <cmath>

namespace {

constexpr int kPdfDpi = 1200;

QPageLayout a4Layout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

// The printable area in page units: 0.1 mm, y up.
SurfaceRect printableOf(const QPageLayout& layout)
{
    const QRectF mm = layout.paintRect(QPageLayout::Millimeter);
    return {0, 0, static_cast<int32_t>(mm.width() * 10.0),
            -static_cast<int32_t>(mm.height() * 10.0)};
}

void paintPage(QPainter& painter, const QSize& printablePixels, double dpi,
               const PrintedPageInput& input, const SurfaceRect& printable, int32_t page = 0)
{
    // A printer prints nothing outside its printable area; the half millimetre around its
    // left, top and right sides keeps the whole pen of the boxes' edges that lie on them.
    const int margin = static_cast<int>(std::ceil(dpi * 0.5 / 25.4));
    painter.save();
    painter.setClipRect(QRect(-margin, -margin, printablePixels.width() + 2 * margin,
                              printablePixels.height() + margin));
    {
        PainterSurface surface = PainterSurface::forPrint(painter, defaultPrintFont(), dpi, dpi);
        (void)printPage(surface, printable, input, page);
    }
    painter.restore();
}

bool endsWith(const std::string& s, const std::string& suffix)
{
    if (s.size() < suffix.size())
        return false;
    return QString::fromStdString(s.substr(s.size() - suffix.size()))
               .compare(QString::fromStdString(suffix), Qt::CaseInsensitive) == 0;
}

bool renderPdf(const std::string& path, const PrintedPageInput& input, std::string& error)
{
    QPdfWriter writer(QString::fromStdString(path));
    writer.setResolution(kPdfDpi);
    writer.setPageLayout(a4Layout());
    writer.setCreator(QStringLiteral("tensa42"));
    QPainter painter;
    if (!painter.begin(&writer)) {
        error = "cannot write " + path;
        return false;
    }
    const SurfaceRect printable = printableOf(writer.pageLayout());
    const int32_t pages = printedPageCount(printable, input);
    for (int32_t page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        paintPage(painter, writer.pageLayout().paintRectPixels(kPdfDpi).size(), kPdfDpi, input,
                  printable, page);
    }
    return painter.end();
}

bool renderPng(const std::string& path, const PrintedPageInput& input, std::string& error)
{
    const QPageLayout layout = a4Layout();
    const QRect paper = layout.fullRectPixels(kPagePngDpi);
    const QRect printable = layout.paintRectPixels(kPagePngDpi);
    const int dotsPerMetre = static_cast<int>(kPagePngDpi / 0.0254 + 0.5);

    // The printable area on an image of its own, placed on the sheet at its margins: the
    // print surface owns the painter's transform, so it cannot carry the margin offset.
    QImage area(printable.size(), QImage::Format_RGB32);
    area.setDotsPerMeterX(dotsPerMetre);
    area.setDotsPerMeterY(dotsPerMetre);
    area.fill(Qt::white);
    {
        QPainter painter(&area);
        paintPage(painter, area.size(), kPagePngDpi, input, printableOf(layout));
    }
    QImage sheet(paper.size(), QImage::Format_RGB32);
    sheet.setDotsPerMeterX(dotsPerMetre);
    sheet.setDotsPerMeterY(dotsPerMetre);
    sheet.fill(Qt::white);
    {
        QPainter painter(&sheet);
        painter.drawImage(printable.topLeft(), area);
    }
    if (!sheet.save(QString::fromStdString(path), "PNG")) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace

bool fillPageReport(ReportTable& report, ReportKind kind, int32_t interval, const TestRecord& test,
                    const AppSettings& settings, std::string& error, TestType jumpTest,
                    const AnalysisOptions& options)
{
    report.clearReport();
    switch (kind) {
    case ReportKind::Digital:
        fillIntervalReport(report, test, interval, false);
        return true;
    case ReportKind::DigitalRepetition:
        if (test.repetitions.count < 1) {
            error = "the test holds no repetitions";
            return false;
        }
        fillIntervalReport(report, test, interval, true);
        return true;
    case ReportKind::Summary:
    case ReportKind::HCalcul:
        if (test.kind != TestKind::Power) {
            error = "the summary and h-calcul reports need a power test";
            return false;
        }
        if (kind == ReportKind::Summary)
            fillSummaryReport(report, test);
        else
            fillHCalculReport(report, test, settings);
        return true;
    case ReportKind::JumpAnalysis:
    case ReportKind::ForceAnalysis: {
        const bool jump = kind == ReportKind::JumpAnalysis;
        const bool powerJump = jumpTest == TestType::Countermovement || jumpTest == TestType::Squat;
        if ((jump && powerJump && test.kind != TestKind::Power) ||
            (!jump && test.kind == TestKind::Power)) {
            error = "the jump analysis needs a power test (or --test drop or hops), the force "
                    "analysis a force test";
            return false;
        }
        fillAnalysisReport(report, test, jump ? jumpTest : defaultReportTestType(test), options);
        return true;
    }
    default:
        return true; // graph pages have no list
    }
}

bool renderPageFile(const std::string& path, const PrintedPageInput& input, std::string& error)
{
    if (endsWith(path, ".pdf"))
        return renderPdf(path, input, error);
    if (endsWith(path, ".png"))
        return renderPng(path, input, error);
    error = "the page is written as .pdf or .png, not " + path;
    return false;
}
