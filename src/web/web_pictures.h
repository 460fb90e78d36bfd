#pragma once

// The pictures of the pages (the trend plot, the team page) and the PDF reports are the
// program's own drawings on its DrawSurface. Painting them onto SVG and PDF needs Qt's GUI
// parts, which the web layer does not link: the command line gives these functions when it
// starts the server, and a server without them says that it draws no pictures.
//
// Called on the server's thread, the one with the application object.

#include "core/render/draw_surface.h"

#include <QByteArray>

#include <functional>

using PictureDrawer = std::function<void(DrawSurface& surface, const SurfaceRect& area)>;
using PagesDrawer =
    std::function<void(DrawSurface& surface, const SurfaceRect& printable, int page)>;
// How many pages a drawing needs in a printable area (a long list goes on over more).
using PagesCounter = std::function<int(const SurfaceRect& printable)>;

struct WebPictures
{
    // An SVG of width × height pixels on white; empty when it cannot be made.
    std::function<QByteArray(int width, int height, const PictureDrawer& draw)> svg;
    // A PDF of A4 pages as the program prints them; empty when it cannot be made.
    std::function<QByteArray(const PagesCounter& pages, const PagesDrawer& draw)> pdf;

    bool available() const { return svg && pdf; }
};
