// The web server's pictures and reports, drawn on the painter surface as the program draws
// them: SVG pictures in pixels like "db trend -o", PDF pages like "db report".

#include "cli/cli_web_pictures.h"
#include "gui/toolkit/page_pictures.h"
#include "gui/toolkit/painter_surface.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <QTemporaryDir>

namespace {

QByteArray svg(int width, int height, const PictureDrawer& draw)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(QSize(width, height));
    generator.setViewBox(QRect(0, 0, width, height));
    generator.setTitle(QStringLiteral("tensa42"));
    QPainter painter;
    if (!painter.begin(&generator))
        return {};
    painter.fillRect(QRect(0, 0, width, height), Qt::white);
    {
        PainterSurface surface(painter, defaultViewFont());
        draw(surface, {0, 0, width, height});
    }
    painter.end();
    // A browser without the font named falls back to its serif default: name the generic
    // family after it.
    QByteArray out = buffer.data();
    static const QRegularExpression family(QStringLiteral("font-family=\"([^\"]*)\""));
    return QString::fromUtf8(out)
        .replace(family, QStringLiteral("font-family=\"\\1, sans-serif\""))
        .toUtf8();
}

QByteArray pdf(const PagesCounter& pages, const PagesDrawer& draw)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return {};
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    std::string error;
    if (!writePageFile(path.toStdString(), pages, draw, error))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

const bool registered = [] {
    webPictureSupport().svg = &svg;
    webPictureSupport().pdf = &pdf;
    return true;
}();

} // namespace
