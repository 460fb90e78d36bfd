#pragma once

// The athlete database as the history views and reports read it: one athlete's history with
// every trial's whole-trial metrics and flags, and a team's status on one metric of one test.

#include "core/reports/athlete_history.h"
#include "store/athlete_store.h"

#include <optional>

// False with store.error() when the database fails or the athlete is not there.
bool loadAthleteHistory(AthleteStore& store, int64_t athleteId, AthleteHistory& history);

// Every athlete of the team ("" for those without one; none: every athlete) on one metric of one
// test type, labelled apart from namesakes, in the order people sort names; with athleteIds, the
// athlete of each row as well.
bool loadTeamStatus(AthleteStore& store, const std::optional<QString>& team, TestType testType,
                    const QString& metric, const SwcSettings& swc, TeamStatus& status,
                    std::vector<int64_t>* athleteIds = nullptr);

// Another plate's export as the lists name it: its file, rate and plates ("jump.csv, 2000 Hz,
// 2 plates"); empty for the program's own recordings.
QString exportFacts(const TrialRecord& trial);

// Fills a history from trial records already read (with metrics) and the athlete's record;
// all: every athlete, to label the athlete apart from namesakes (empty: no label).
AthleteHistory historyOf(const AthleteRecord& athlete, const std::vector<TrialRecord>& trials,
                         const std::vector<AthleteRecord>& all = {});
