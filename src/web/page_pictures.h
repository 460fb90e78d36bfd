#pragma once

// The pictures and printed pages of the web view, drawn from the page models by the program's
// own drawings: the trend (the athletes window's), the team page and the athlete report (as
// printed).
//
// Plain functions; any thread (each draws onto a device of its own).

#include "web/page_model.h"
#include "web/web_pictures.h"

#include <QByteArray>

// The trend as "db trend -o" draws it, and as the pages draw it: drawn small and shown larger,
// so that its text grows with it on a big screen; on a phone at about its own size.
enum class TrendSize
{
    Download,
    Page,
    Phone
};

// Each is empty when it cannot be made.
QByteArray trendSvg(const AthletePage& page, const WebPictures& pictures, TrendSize size);
QByteArray reportPdf(const AthletePage& page, const WebPictures& pictures);
QByteArray teamSvg(const TeamPage& page, const WebPictures& pictures);
QByteArray teamPdf(const TeamPage& page, const WebPictures& pictures);
