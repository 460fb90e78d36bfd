#include "gui/toolkit/picture_writer.h"

#include "gui/toolkit/painter_surface.h"
#include "gui/toolkit/pdf_text_map.h"
#include "gui/toolkit/safe_save.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <cctype>

namespace {

// Screen pixels on a PDF page: 96 of them an inch.
constexpr int kPdfPictureDpi = 96;

void paint(QPainter& painter, int width, int height, const PictureDrawer& draw,
           QStringList* beyondBmp = nullptr)
{
    painter.fillRect(QRect(0, 0, width, height), Qt::white);
    PainterSurface surface(painter, defaultViewFont());
    surface.keepTextsBeyondBmp(beyondBmp);
    draw(surface, {0, 0, width, height});
}

bool writePng(QIODevice& device, int width, int height, const PictureDrawer& draw,
              std::string& error)
{
    QImage image(width, height, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        paint(painter, width, height, draw);
    }
    if (!image.save(&device, "PNG")) {
        error = "the PNG could not be written";
        return false;
    }
    return true;
}

bool writeSvg(QIODevice& device, int width, int height, const PictureDrawer& draw,
              std::string& error)
{
    QSvgGenerator svg;
    svg.setOutputDevice(&device);
    svg.setSize(QSize(width, height));
    svg.setViewBox(QRect(0, 0, width, height));
    svg.setTitle(QStringLiteral("tensa42"));
    QPainter painter;
    if (!painter.begin(&svg)) {
        error = "the SVG could not be started";
        return false;
    }
    paint(painter, width, height, draw);
    if (!painter.end()) {
        error = "the SVG could not be finished";
        return false;
    }
    return true;
}

bool writePdf(QIODevice& device, int width, int height, const PictureDrawer& draw,
              std::string& error)
{
    // Written whole first: the text of emoji and the like is added to Qt's PDF after.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QStringList beyondBmp;
    QPdfWriter pdf(&buffer);
    pdf.setResolution(kPdfPictureDpi);
    const double pointsPerPixel = 72.0 / kPdfPictureDpi;
    pdf.setPageLayout(QPageLayout(
        QPageSize(QSizeF(width * pointsPerPixel, height * pointsPerPixel), QPageSize::Point),
        QPageLayout::Portrait, QMarginsF()));
    pdf.setTitle(QStringLiteral("tensa42"));
    QPainter painter;
    if (!painter.begin(&pdf)) {
        error = "the PDF could not be started";
        return false;
    }
    paint(painter, width, height, draw, &beyondBmp);
    if (!painter.end()) {
        error = "the PDF could not be finished";
        return false;
    }
    const QByteArray bytes = withTextBeyondBmp(buffer.data(), beyondBmp, defaultViewFont());
    if (device.write(bytes) != bytes.size()) {
        error = "the PDF could not be written";
        return false;
    }
    return true;
}

} // namespace

std::optional<PictureFormat> pictureFormatOf(const std::string& path)
{
    static const std::pair<const char*, PictureFormat> kExtensions[] = {
        {".png", PictureFormat::Png}, {".svg", PictureFormat::Svg}, {".pdf", PictureFormat::Pdf}};
    for (const auto& [extension, format] : kExtensions) {
        const std::string e = extension;
        if (path.size() <= e.size())
            continue;
        std::string tail = path.substr(path.size() - e.size());
        for (char& c : tail)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (tail == e)
            return format;
    }
    return std::nullopt;
}

bool writePicture(QIODevice& device, PictureFormat format, int width, int height,
                  const PictureDrawer& draw, std::string& error)
{
    if (width <= 0 || height <= 0) {
        error = "a picture needs a width and a height";
        return false;
    }
    switch (format) {
    case PictureFormat::Png:
        return writePng(device, width, height, draw, error);
    case PictureFormat::Svg:
        return writeSvg(device, width, height, draw, error);
    case PictureFormat::Pdf:
        return writePdf(device, width, height, draw, error);
    }
    return false;
}

QByteArray pictureBytes(PictureFormat format, int width, int height, const PictureDrawer& draw)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    std::string error;
    if (!buffer.open(QIODevice::WriteOnly) ||
        !writePicture(buffer, format, width, height, draw, error))
        return {};
    buffer.close();
    return bytes;
}

bool writePictureFile(const std::string& path, int width, int height, const PictureDrawer& draw,
                      std::string& error)
{
    const std::optional<PictureFormat> format = pictureFormatOf(path);
    if (!format) {
        error = "the picture must end in .png, .svg or .pdf: " + path;
        return false;
    }
    return saveFileSafely(
        path,
        [&](QIODevice& device, std::string& why) {
            return writePicture(device, *format, width, height, draw, why);
        },
        error);
}
