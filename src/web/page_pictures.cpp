#include "web/page_pictures.h"

#include "core/render/athlete_pages.h"
#include "core/render/trend_plot.h"

namespace {

struct Size
{
    int width;
    int height;
};

Size sizeOf(TrendSize size)
{
    switch (size) {
    case TrendSize::Download:
        return {1000, 600};
    case TrendSize::Page:
        return {640, 380};
    case TrendSize::Phone:
        break;
    }
    return {380, 300};
}

} // namespace

QByteArray trendSvg(const AthletePage& page, const WebPictures& pictures, TrendSize size)
{
    if (!page.testType || !pictures.available())
        return {};
    const TrendPlotInput input =
        athleteTrendInput(page.history, page.testType, page.metric, page.swc);
    const Size s = sizeOf(size);
    return pictures.svg(s.width, s.height, [&](DrawSurface& surface, const SurfaceRect&) {
        (void)drawTrendPlot(surface, input, trendPictureArea(s.width, s.height));
    });
}

QByteArray reportPdf(const AthletePage& page, const WebPictures& pictures)
{
    if (!pictures.available())
        return {};
    AthleteReportInput in;
    in.history = &page.history;
    in.swc = page.swc;
    return pictures.pdf([&](const SurfaceRect& area) { return athleteReportPageCount(in, area); },
                        [&](DrawSurface& s, const SurfaceRect& area, int n) {
                            drawAthleteReportPage(s, area, in, n);
                        });
}

QByteArray teamSvg(const TeamPage& page, const WebPictures& pictures)
{
    if (!pictures.available())
        return {};
    const TeamStatus status = page.view ? page.view->status : TeamStatus();
    const int height = teamPageHeight(status, false) + 20;
    return pictures.svg(900, height, [&](DrawSurface& s, const SurfaceRect&) {
        drawTeamPage(s, {10, 10, 890, height - 10}, status);
    });
}

QByteArray teamPdf(const TeamPage& page, const WebPictures& pictures)
{
    if (!pictures.available())
        return {};
    const TeamStatus status = page.view ? page.view->status : TeamStatus();
    return pictures.pdf([&](const SurfaceRect& area) { return teamPageCount(status, area); },
                        [&](DrawSurface& s, const SurfaceRect& area, int page) {
                            drawTeamPage(s, area, status, page);
                        });
}
