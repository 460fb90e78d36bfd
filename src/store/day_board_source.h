#pragma once

// The trials of a testing day from the database, as the day's board and its CSV show them: the
// program's panel, 'tensa42-cli board' and the web view call this with their service.
//
// Threads: the service's (see store_service.h).

#include "core/reports/day_board.h"
#include "store/store_service.h"

#include <cstdint>
#include <optional>
#include <vector>

// The trials as board rows (athlete names UTF-8, whole-trial metrics and flags).
[[nodiscard]] std::vector<BoardTrial> boardTrialsOf(const std::vector<TrialRecord>& trials);

// The trials of the local day that holds `time` (seconds since 1970), excluded ones too; of one
// athlete when athleteId is given. Nothing, with service.error(), when the database fails.
[[nodiscard]] std::optional<std::vector<BoardTrial>>
dayBoardTrials(StoreService& service, int64_t time, std::optional<int64_t> athleteId = {});

// The board of the trials with its rows in the order people sort names: the program's board,
// the command line's and the web's alike.
[[nodiscard]] DayBoard dayBoardByName(const std::vector<BoardTrial>& trials,
                                      const std::vector<BoardTest>& columns = {});

// Midnight of the local day that holds `time`, and of the next day.
[[nodiscard]] int64_t localDayStart(int64_t time);
[[nodiscard]] int64_t localDayEnd(int64_t time);
