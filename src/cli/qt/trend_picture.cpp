// The trend of "tensa42-cli db trend -o" drawn as the athletes window draws it on screen: PNG
// and SVG in pixels, a PDF page of the same size (96 dpi, so texts keep their size).

#include "cli/cli_pictures.h"
#include "gui/toolkit/picture_writer.h"

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 600;

bool writeTrend(const std::string& path, const TrendPlotInput& input, std::string& error)
{
    return writePictureFile(
        path, kWidth, kHeight,
        [&input](DrawSurface& surface, const SurfaceRect& area) {
            (void)drawTrendPlot(surface, input, trendPictureArea(area.right, area.bottom));
        },
        error);
}

const bool registered = [] {
    trendPictureSupport().write = &writeTrend;
    return true;
}();

} // namespace
