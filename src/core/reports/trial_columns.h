#pragma once

// Whose and which trial a list report is: the athlete, date, time and test as the first columns
// of "Copy as table" and of the CSV export, so that the lists of several trials pasted or
// written one after the other still say where each row came from.

#include <cstdint>
#include <string>

struct TrialColumns
{
    std::string athlete; // Windows-1252, as the subject of the data file
    int64_t startTime = 0;
    std::string test; // "cmj", "drop", ... or the kind of the test ("force", "power")
};

// text: a table with one header line and "\r\n" line ends. Tab-separated cells stay in
// Windows-1252 (the clipboard converts them); comma-separated ones are UTF-8 and quoted where
// RFC 4180 wants. Either way a name that a spreadsheet would run as a formula stays text.
[[nodiscard]] std::string withTrialColumns(const std::string& text, char separator,
                                           const TrialColumns& trial);
