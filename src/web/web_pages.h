#pragma once

// The pages of the web view as HTML: plain functions from what a page shows to its bytes. Every
// text from the database or the request is escaped here; no page holds a script of its own (the
// board's script is a static file), so the content security policy allows no inline script.
// Pages are made for a phone first and stay readable on a television (the style sheet scales).
//
// Plain functions; any thread.

#include "core/reports/athlete_history.h"
#include "web/board_view.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Who is looking, for the page's header.
struct PageViewer
{
    QString user;
    bool coach = false;               // sees the team and the board
    std::optional<int64_t> athleteId; // an athlete's login: the own page
};

// A whole page: head, header with navigation (when viewer is given) and main.
QByteArray htmlPage(const QString& title, const std::optional<PageViewer>& viewer,
                    const QString& active, const QString& main, const QStringList& scripts = {},
                    int refreshSeconds = 0);

QString loginMain(const QString& message, const QString& user);
// A page that only says something: not found, the database is gone, too many tries.
QString messageMain(const QString& heading, const QString& text);

struct TeamPageInput
{
    QStringList teams;           // to choose from
    std::optional<QString> team; // the one shown; none: everybody
    QStringList metrics;         // to choose from
    QString metric;
    const TeamStatus* status = nullptr;
    std::vector<int64_t> athleteIds; // of status->rows, for links
};
QString teamMain(const TeamPageInput& input);

struct AthletePageInput
{
    int64_t athleteId = 0;
    const AthleteHistory* history = nullptr;
    std::vector<TestType> testTypes;  // to choose from
    std::optional<TestType> testType; // shown; none when there are no trials
    std::vector<std::string> metrics; // of the test type, to choose from
    std::string metric;
    QByteArray trendSvg;      // the picture, or empty when this build draws none
    QByteArray phoneTrendSvg; // the same drawn small, for a phone's narrow screen
    SwcSettings swc;
};
QString athleteMain(const AthletePageInput& input);

QString boardMain(const BoardView& view, bool isToday);

// The metric to show when none is asked for: the first main metric there are values of.
QString defaultMetric(const QStringList& metrics);

// The query part of a link, "?a=x&b=y" with the values encoded; empty values left out.
QString queryOf(const std::vector<std::pair<QString, QString>>& parameters);
