#pragma once

// The web server's pictures (SVG) and reports (PDF) need Qt's GUI parts, which the command-line
// tool has only in a build with the desktop program: src/cli/qt fills these in at start-up.

#include "web/web_pictures.h"

WebPictures& webPictureSupport();
