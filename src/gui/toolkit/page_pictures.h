#pragma once

// The one page painter: pages drawn through the drawing seam onto a printer, a PDF or PNG
// sheets. Each page is drawn in 0.1 mm from the top-left corner of the printable area (y up),
// clipped to that area and to the half millimetre around its left, top and right sides, so a
// box whose edge lies on one keeps its whole pen; below, long lists stay cut at the area (a
// PNG sheet ends at the area). A printer prints in its own page layout; files are A4 portrait
// with 10 mm margins. The
// program's Print and PDF and the command line's pages use this, so all of them are the same
// picture. Needs a QGuiApplication (fonts); main thread only.

#include "core/render/draw_surface.h"

#include <functional>
#include <string>

class QPageLayout;
#include <QStringList>
class QPainter;
class QPrinter;

using PageDrawer =
    std::function<void(DrawSurface& surface, const SurfaceRect& printable, int page)>;
// How many pages a drawing needs in a printable area: a list goes on over as many as its rows
// need, so the count depends on the paper.
using PageCounter = std::function<int(const SurfaceRect& printable)>;

inline constexpr int kPagePngDpi = 150;

// The page layout of files: A4 portrait, 10 mm margins.
[[nodiscard]] QPageLayout filePageLayout();

// The printable area of a page layout in page units: (0, 0) to (width, -height), 0.1 mm, y up.
[[nodiscard]] SurfaceRect printableArea(const QPageLayout& layout);

// One page onto a painter whose origin is the printable area's top-left corner at dpi, clipped
// as above.
// beyondBmp: where to keep the texts drawn with characters beyond U+FFFF (a PDF's text maps).
void paintPage(QPainter& painter, const QPageLayout& layout, int dpi, const PageDrawer& draw,
               int page, QStringList* beyondBmp = nullptr);

// ".pdf": one PDF with every page. ".png": a sheet at kPagePngDpi a page, the first as path,
// page n (from 2) as "NAME-n.png" beside it. Each file is written completely or not at all.
// False, with the reason, for another extension or a write error.
[[nodiscard]] bool writePageFile(const std::string& path, const PageCounter& pages,
                                 const PageDrawer& draw, std::string& error);
[[nodiscard]] bool writePageFile(const std::string& path, int pages, const PageDrawer& draw,
                                 std::string& error);

// The pages onto a printer (or the preview's printer) in the printer's own page layout: those
// of its page range when one was chosen, else all. False when the printer cannot be painted.
bool printPages(QPrinter& printer, const PageCounter& pages, const PageDrawer& draw);
bool printPages(QPrinter& printer, int pages, const PageDrawer& draw);
