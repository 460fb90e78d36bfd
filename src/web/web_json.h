#pragma once

// The API's JSON and the CSV downloads: the same rows as the pages show. QJsonDocument writes
// every string escaped; numbers are numbers, with the digits the analyses give them as text
// beside ("value": 31.24, "text": "31.2") where a page shows them rounded.
//
// Plain functions; any thread.

#include "core/reports/athlete_history.h"
#include "store/athlete_store.h"
#include "web/board_view.h"

#include <QByteArray>

#include <map>
#include <optional>

#include <vector>

// labels: by id, the name as lists show it beside namesakes.
QByteArray athletesJson(const std::vector<AthleteRecord>& athletes,
                        const std::map<int64_t, QString>& labels);
QByteArray trialsJson(int64_t athleteId, const AthleteHistory& history);
// values of one metric in one test type (empty: any) with the baseline of the latest session.
QByteArray trendJson(int64_t athleteId, const AthleteHistory& history,
                     std::optional<TestType> testType, const std::string& metric,
                     const SwcSettings& swc);
QByteArray boardJson(const BoardView& view);
QByteArray teamJson(const TeamStatus& status, const std::vector<int64_t>& athleteIds);
QByteArray errorJson(const QString& message);

QByteArray teamCsv(const TeamStatus& status);
QByteArray trialsCsv(const AthleteHistory& history);
