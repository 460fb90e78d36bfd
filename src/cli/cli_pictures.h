#pragma once

// Pictures need Qt's GUI parts, which the command-line tool has only in a build with the
// desktop program: src/cli/qt registers them here at start-up.

#include "core/render/trend_plot.h"

#include <memory>
#include <string>

class QCoreApplication;

struct TrendPictureSupport
{
    // The application the drawing needs (fonts), made before any other.
    std::unique_ptr<QCoreApplication> (*makeApplication)() = nullptr;
    // Writes the trend to path (.png, .svg or .pdf) completely or not at all.
    bool (*write)(const std::string& path, const TrendPlotInput& input,
                  std::string& error) = nullptr;
};

TrendPictureSupport& trendPictureSupport();
