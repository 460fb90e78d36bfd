#pragma once

// The day's board as the web pages show it: the program's board (core/reports/day_board.h) of
// the day's trials, with what a page adds around it: each row's athlete for a link and how many
// trials count.
//
// Plain functions; any thread.

#include "core/reports/day_board.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct BoardView
{
    std::string date; // "2026-09-01"
    DayBoard board;
    std::vector<int64_t> athleteIds; // per row; 0 when the name is no one athlete's
    int trials = 0;                  // not excluded
};

[[nodiscard]] BoardView boardView(const std::string& date, const std::vector<BoardTrial>& trials);

// Noon of the local day "YYYY-MM-DD" in seconds since 1970 (a time the day's trials are read
// around); nothing when the text is no date.
[[nodiscard]] std::optional<int64_t> noonOf(const QString& day);
// Today in local time, "YYYY-MM-DD".
[[nodiscard]] QString today();
