#include "gui/toolkit/page_pictures.h"

#include "gui/toolkit/painter_surface.h"

#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

namespace {

constexpr int kPdfDpi = 1200;

QPageLayout a4Layout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

SurfaceRect printableOf(const QPageLayout& layout)
{
    const QRectF mm = layout.paintRect(QPageLayout::Millimeter);
    return {0, 0, static_cast<int32_t>(mm.width() * 10.0),
            -static_cast<int32_t>(mm.height() * 10.0)};
}

void paintOne(QPainter& painter, const QSize& printablePixels, double dpi,
              const SurfaceRect& printable, const PageDrawer& draw, int page)
{
    painter.save();
    painter.setClipRect(QRect(QPoint(0, 0), printablePixels));
    {
        PainterSurface surface = PainterSurface::forPrint(painter, defaultPrintFont(), dpi, dpi);
        draw(surface, printable, page);
    }
    painter.restore();
}

bool hasExtension(const std::string& path, const char* ext)
{
    return QFileInfo(QString::fromLocal8Bit(path.c_str()))
               .suffix()
               .compare(QLatin1String(ext), Qt::CaseInsensitive) == 0;
}

bool writePdf(const std::string& path, int pages, const PageDrawer& draw, std::string& error)
{
    QSaveFile file(QString::fromLocal8Bit(path.c_str()));
    if (!file.open(QIODevice::WriteOnly)) {
        error = "cannot write " + path + ": " + file.errorString().toStdString();
        return false;
    }
    {
        QPdfWriter writer(&file);
        writer.setResolution(kPdfDpi);
        writer.setPageLayout(a4Layout());
        writer.setCreator(QStringLiteral("tensa42"));
        QPainter painter;
        if (!painter.begin(&writer)) {
            error = "cannot write " + path;
            return false;
        }
        const QSize pixels = writer.pageLayout().paintRectPixels(kPdfDpi).size();
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                writer.newPage();
            paintOne(painter, pixels, kPdfDpi, printableOf(writer.pageLayout()), draw, page);
        }
        painter.end();
    }
    if (!file.commit()) {
        error = "cannot write " + path + ": " + file.errorString().toStdString();
        return false;
    }
    return true;
}

bool writePng(const std::string& path, int page, const PageDrawer& draw, std::string& error)
{
    const QPageLayout layout = a4Layout();
    const QRect paper = layout.fullRectPixels(kPicturePngDpi);
    const QRect printable = layout.paintRectPixels(kPicturePngDpi);
    const int dotsPerMetre = static_cast<int>(kPicturePngDpi / 0.0254 + 0.5);
    // The printable area on an image of its own, placed on the sheet at its margins.
    QImage area(printable.size(), QImage::Format_RGB32);
    area.setDotsPerMeterX(dotsPerMetre);
    area.setDotsPerMeterY(dotsPerMetre);
    area.fill(Qt::white);
    {
        QPainter painter(&area);
        paintOne(painter, area.size(), kPicturePngDpi, printableOf(layout), draw, page);
    }
    QImage sheet(paper.size(), QImage::Format_RGB32);
    sheet.setDotsPerMeterX(dotsPerMetre);
    sheet.setDotsPerMeterY(dotsPerMetre);
    sheet.fill(Qt::white);
    {
        QPainter painter(&sheet);
        painter.drawImage(printable.topLeft(), area);
    }
    QSaveFile file(QString::fromLocal8Bit(path.c_str()));
    if (!file.open(QIODevice::WriteOnly) || !sheet.save(&file, "PNG") || !file.commit()) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace

bool writePageFile(const std::string& path, int pages, const PageDrawer& draw, std::string& error)
{
    pages = std::max(pages, 1);
    if (hasExtension(path, "pdf"))
        return writePdf(path, pages, draw, error);
    if (!hasExtension(path, "png")) {
        error = "the pages are written as .pdf or .png, not " + path;
        return false;
    }
    for (int page = 0; page < pages; ++page) {
        std::string name = path;
        if (page > 0)
            name = path.substr(0, path.size() - 4) + "-" + std::to_string(page + 1) +
                   path.substr(path.size() - 4);
        if (!writePng(name, page, draw, error))
            return false;
    }
    return true;
}

void printPages(QPrinter& printer, int pages, const PageDrawer& draw)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    const QPageLayout layout = printer.pageLayout();
    const QSize pixels = layout.paintRectPixels(printer.resolution()).size();
    for (int page = 0; page < std::max(pages, 1); ++page) {
        if (page > 0)
            printer.newPage();
        paintOne(painter, pixels, printer.resolution(), printableOf(layout), draw, page);
    }
    painter.end();
}
