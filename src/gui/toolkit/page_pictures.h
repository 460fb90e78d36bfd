#pragma once

// Pages drawn through the drawing seam onto a printer, a PDF or PNG files: A4 portrait with
// 10 mm margins, each page in 0.1 mm from the top-left corner of the printable area (y up) and
// clipped to it. The program's Print and PDF and the command line's pictures use this, so all
// of them are the same picture. Needs a QGuiApplication (fonts); main thread only.

#include "core/render/draw_surface.h"

#include <functional>
#include <string>

class QPagedPaintDevice;
class QPrinter;

using PageDrawer =
    std::function<void(DrawSurface& surface, const SurfaceRect& printable, int page)>;

inline constexpr int kPicturePngDpi = 150;

// ".pdf": one PDF with every page. ".png": the first page as path, page n (from 2) as
// "NAME-n.png" beside it. False, with the reason, for another extension or a write error.
[[nodiscard]] bool writePageFile(const std::string& path, int pages, const PageDrawer& draw,
                                 std::string& error);

// Every page onto a printer (or the preview's printer), in the printer's own page layout.
void printPages(QPrinter& printer, int pages, const PageDrawer& draw);
