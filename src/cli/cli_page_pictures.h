#pragma once

// Printed pages as files (PDF, PNG) and every other picture need Qt's GUI parts, which the
// command-line tool has only in a build with the desktop program: src/cli/qt registers the
// writer and the application at start-up.

#include "core/render/draw_surface.h"

#include <functional>
#include <memory>
#include <string>

class QCoreApplication;

using PagePictureDrawer =
    std::function<void(DrawSurface& surface, const SurfaceRect& printable, int page)>;
// The pages a drawing needs in a printable area.
using PagePictureCounter = std::function<int(const SurfaceRect& printable)>;

struct PagePictureSupport
{
    // The application drawing needs (a QGuiApplication: fonts), made before any other.
    std::unique_ptr<QCoreApplication> (*makeApplication)() = nullptr;
    // ".pdf" with every page; ".png" one file per page (NAME.png, NAME-2.png, ...).
    bool (*write)(const std::string& path, const PagePictureCounter& pages,
                  const PagePictureDrawer& draw, std::string& error) = nullptr;
};

PagePictureSupport& pagePictureSupport();
