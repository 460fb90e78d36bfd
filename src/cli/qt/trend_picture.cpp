// The trend of "tensa42-cli db trend -o" drawn on the painter surface as the athletes window draws
// it on screen: PNG and SVG in pixels, a PDF page of the same size (96 dpi, so texts keep their
// size).

#include "cli/cli_pictures.h"
#include "cli/qt/gui_session.h"
#include "gui/toolkit/painter_surface.h"

#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 600;

std::unique_ptr<QCoreApplication> makeGuiApplication()
{
    return QuietGuiApplication::make();
}

void paint(QPainter& painter, const TrendPlotInput& input)
{
    painter.fillRect(QRect(0, 0, kWidth, kHeight), Qt::white);
    PainterSurface surface(painter, defaultViewFont());
    (void)drawTrendPlot(surface, input, trendPictureArea(kWidth, kHeight));
}

bool endsWith(std::string path, const char* ext)
{
    for (char& c : path)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string e = ext;
    return path.size() > e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0;
}

bool writeTrend(const std::string& path, const TrendPlotInput& input, std::string& error)
{
    QSaveFile file(QString::fromLocal8Bit(path.c_str()));
    if (!endsWith(path, ".png") && !endsWith(path, ".svg") && !endsWith(path, ".pdf")) {
        error = "the picture must end in .png, .svg or .pdf: " + path;
        return false;
    }
    if (!file.open(QIODevice::WriteOnly)) {
        error = "cannot write " + path + ": " + file.errorString().toStdString();
        return false;
    }
    if (endsWith(path, ".png")) {
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        {
            QPainter painter(&image);
            paint(painter, input);
        }
        if (!image.save(&file, "PNG")) {
            error = "cannot write " + path;
            return false;
        }
    } else if (endsWith(path, ".svg")) {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(QSize(kWidth, kHeight));
        svg.setViewBox(QRect(0, 0, kWidth, kHeight));
        svg.setTitle(QStringLiteral("tensa42"));
        QPainter painter;
        if (!painter.begin(&svg)) {
            error = "cannot write " + path;
            return false;
        }
        paint(painter, input);
        painter.end();
    } else {
        QPdfWriter pdf(&file);
        pdf.setResolution(96);
        pdf.setPageLayout(QPageLayout(
            QPageSize(QSizeF(kWidth * 72.0 / 96.0, kHeight * 72.0 / 96.0), QPageSize::Point),
            QPageLayout::Portrait, QMarginsF()));
        pdf.setTitle(QStringLiteral("tensa42"));
        QPainter painter;
        if (!painter.begin(&pdf)) {
            error = "cannot write " + path;
            return false;
        }
        paint(painter, input);
        painter.end();
    }
    if (!file.commit()) {
        error = "cannot write " + path + ": " + file.errorString().toStdString();
        return false;
    }
    return true;
}

const bool registered = [] {
    trendPictureSupport().makeApplication = &makeGuiApplication;
    trendPictureSupport().write = &writeTrend;
    return true;
}();

} // namespace
