#pragma once

// Writes a page's model in a format: HTML pages, CSV downloads (with the byte order mark that
// spreadsheet programs expect of UTF-8), JSON, SVG pictures and PDF pages named after whom they
// show and the day. The security headers are the app's to add.
//
// Plain functions; any thread.

#include "web/page_model.h"
#include "web/web_pictures.h"
#include "web/web_request.h"

// A model the format has no writing for is a fault of the route table: 500.
WebResponse renderPage(const PageModel& model, Format format, const Viewer* viewer,
                       const WebPictures* pictures = nullptr);

// The Content-Disposition of a download: the name as given for browsers that read UTF-8, and
// a plain ASCII one beside it for those that do not.
QByteArray dispositionOf(const QString& fileName, bool attachment);
