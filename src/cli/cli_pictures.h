#pragma once

// Pictures need Qt's GUI parts, which the command-line tool has only in a build with the
// desktop program: src/cli/qt registers them here at start-up.

#include "core/render/trend_plot.h"

#include <string>

struct TrendPictureSupport
{
    // Writes the trend to path (.png, .svg or .pdf) completely or not at all.
    bool (*write)(const std::string& path, const TrendPlotInput& input,
                  std::string& error) = nullptr;
};

TrendPictureSupport& trendPictureSupport();
