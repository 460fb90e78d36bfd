#pragma once

// The pages of the web view as HTML, written from their models. Every text goes in as Html, so
// it is escaped on the way; no page holds a script of its own (the scripts are static files),
// so the content security policy allows no inline script. Pages are made for a phone first
// (the columns that matter first, the rest behind a tap) and fill a television.
//
// Plain functions; any thread.

#include "web/html.h"
#include "web/page_model.h"
#include "web/web_pictures.h"

#include <QByteArray>

// The page of a model (with its pictures when this server draws them); a model that is no
// page (a redirect) gives nothing.
QByteArray htmlOf(const PageModel& model, const Viewer* viewer, const WebPictures* pictures);

// The query part of a link, "?a=x&b=y" with the values encoded; empty values left out.
QString queryOf(const std::vector<std::pair<QString, QString>>& parameters);

// The metric to show when none is asked for: the first main metric there are values of.
QString defaultMetric(const QStringList& metrics);
