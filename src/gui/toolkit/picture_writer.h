#pragma once

// Any drawing of a given size as a picture: PNG and SVG in pixels, a PDF as one page of that
// size at 96 dpi, so texts keep their size. The drawing gets a screen surface (pixels, y down)
// on white, (0, 0) at the top-left corner. The command line's pictures of the view and of the
// trend, and the web view's, are written here. Needs a QGuiApplication (fonts); any thread, as
// each call paints a device of its own (an image, an SVG or a PDF writer, never a widget).

#include "core/render/draw_surface.h"

#include <QByteArray>
#include <functional>
#include <optional>
#include <string>

class QIODevice;

enum class PictureFormat
{
    Png,
    Svg,
    Pdf,
};

// The format of a file by its extension, in any case: ".png", ".svg" or ".pdf".
[[nodiscard]] std::optional<PictureFormat> pictureFormatOf(const std::string& path);

using PictureDrawer = std::function<void(DrawSurface& surface, const SurfaceRect& area)>;

// The picture onto a device (a file, a QBuffer). False, with the reason, when it cannot be
// made or written.
[[nodiscard]] bool writePicture(QIODevice& device, PictureFormat format, int width, int height,
                                const PictureDrawer& draw, std::string& error);

// The picture's bytes, e.g. an SVG for a web page; empty when it could not be made.
[[nodiscard]] QByteArray pictureBytes(PictureFormat format, int width, int height,
                                      const PictureDrawer& draw);

// The picture to path, its format by the extension, completely or not at all (a failed write
// leaves the file that was there). False, with the reason, for another extension or a write
// that failed.
[[nodiscard]] bool writePictureFile(const std::string& path, int width, int height,
                                    const PictureDrawer& draw, std::string& error);
