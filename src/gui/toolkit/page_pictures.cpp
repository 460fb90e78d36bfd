#include "gui/toolkit/page_pictures.h"

#include "gui/toolkit/painter_surface.h"
#include "gui/toolkit/pdf_text_map.h"
#include "gui/toolkit/safe_save.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace {

// PDF coordinates are fine enough for a 0.1 mm pen at this resolution.
constexpr int kPdfDpi = 1200;

bool hasExtension(const std::string& path, const char* ext)
{
    return QFileInfo(QString::fromLocal8Bit(path.c_str()))
               .suffix()
               .compare(QLatin1String(ext), Qt::CaseInsensitive) == 0;
}

bool writePdf(const std::string& path, int pages, const PageDrawer& draw, std::string& error)
{
    return saveFileSafely(
        path,
        [&](QIODevice& device, std::string& why) {
            // Written whole first: the text of emoji and the like is added to Qt's PDF after.
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            QStringList beyondBmp;
            QPdfWriter writer(&buffer);
            writer.setResolution(kPdfDpi);
            writer.setPageLayout(filePageLayout());
            writer.setCreator(QStringLiteral("tensa42"));
            QPainter painter;
            if (!painter.begin(&writer)) {
                why = "the PDF could not be started";
                return false;
            }
            for (int page = 0; page < pages; ++page) {
                if (page > 0)
                    writer.newPage();
                paintPage(painter, writer.pageLayout(), kPdfDpi, draw, page, &beyondBmp);
            }
            if (!painter.end()) {
                why = "the PDF could not be finished";
                return false;
            }
            const QByteArray pdf = withTextBeyondBmp(buffer.data(), beyondBmp, defaultPrintFont());
            if (device.write(pdf) != pdf.size()) {
                why = "the PDF could not be written";
                return false;
            }
            return true;
        },
        error);
}

bool writePng(const std::string& path, int page, const PageDrawer& draw, std::string& error)
{
    const QPageLayout layout = filePageLayout();
    const QRect paper = layout.fullRectPixels(kPagePngDpi);
    const QRect printable = layout.paintRectPixels(kPagePngDpi);
    const int dotsPerMetre = static_cast<int>(kPagePngDpi / 0.0254 + 0.5);
    // The printable area on an image of its own, placed on the sheet at its margins: drawn
    // with its origin moved onto the sheet, some edges would round to the next pixel. So the
    // sheet ends at the printable area, the half millimetre around it stays white.
    QImage area(printable.size(), QImage::Format_RGB32);
    area.setDotsPerMeterX(dotsPerMetre);
    area.setDotsPerMeterY(dotsPerMetre);
    area.fill(Qt::white);
    {
        QPainter painter(&area);
        paintPage(painter, layout, kPagePngDpi, draw, page);
    }
    QImage sheet(paper.size(), QImage::Format_RGB32);
    sheet.setDotsPerMeterX(dotsPerMetre);
    sheet.setDotsPerMeterY(dotsPerMetre);
    sheet.fill(Qt::white);
    {
        QPainter painter(&sheet);
        painter.drawImage(printable.topLeft(), area);
    }
    return saveFileSafely(
        path,
        [&](QIODevice& device, std::string& why) {
            if (sheet.save(&device, "PNG"))
                return true;
            why = "the PNG could not be written";
            return false;
        },
        error);
}

} // namespace

QPageLayout filePageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

SurfaceRect printableArea(const QPageLayout& layout)
{
    const QRectF mm = layout.paintRect(QPageLayout::Millimeter);
    return {0, 0, static_cast<int32_t>(mm.width() * 10.0),
            -static_cast<int32_t>(mm.height() * 10.0)};
}

void paintPage(QPainter& painter, const QPageLayout& layout, int dpi, const PageDrawer& draw,
               int page, QStringList* beyondBmp)
{
    // A pen is centred on its line: clipped at the area's edge, half of it went, and at a
    // preview's scale all of it.
    const int margin = static_cast<int>(std::ceil(dpi * 0.5 / 25.4));
    const QSize size = layout.paintRectPixels(dpi).size();
    painter.save();
    painter.setClipRect(QRect(-margin, -margin, size.width() + 2 * margin, size.height() + margin));
    {
        PainterSurface surface = PainterSurface::forPrint(painter, defaultPrintFont(), dpi, dpi);
        surface.keepTextsBeyondBmp(beyondBmp);
        draw(surface, printableArea(layout), page);
    }
    painter.restore();
}

bool writePageFile(const std::string& path, int pages, const PageDrawer& draw, std::string& error)
{
    return writePageFile(
        path, [pages](const SurfaceRect&) { return pages; }, draw, error);
}

bool writePageFile(const std::string& path, const PageCounter& count, const PageDrawer& draw,
                   std::string& error)
{
    const int pages = std::max(count(printableArea(filePageLayout())), 1);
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

bool printPages(QPrinter& printer, int pages, const PageDrawer& draw)
{
    return printPages(
        printer, [pages](const SurfaceRect&) { return pages; }, draw);
}

bool printPages(QPrinter& printer, const PageCounter& count, const PageDrawer& draw)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QPageLayout layout = printer.pageLayout();
    const int pages = std::max(count(printableArea(layout)), 1);
    int first = 0;
    int last = pages - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::clamp(printer.fromPage() - 1, 0, pages - 1);
        last = std::clamp(printer.toPage() - 1, first, pages - 1);
    }
    for (int page = first; page <= last; ++page) {
        if (page > first)
            printer.newPage();
        paintPage(painter, layout, printer.resolution(), draw, page);
    }
    return painter.end();
}
