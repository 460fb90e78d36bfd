#pragma once

// The reader of force-time exports, as other plates' software and lab scripts write them: plain
// text or CSV, any of the usual separators and decimal marks, header lines above the columns.
// It finds the time, index and force columns by their names, the rate from the time column, and
// refuses what it would have to guess, naming the option that settles it. The mapping it used
// is a value: printed with the results, kept with the recording, and given back it reads the
// file the same way again. Memory is bounded whatever the file: it is read in pieces and only
// the columns used are kept, up to the limits below. Any thread; no state.

#include "core/model/force_trace.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class ForceUnit
{
    Newton,
    Kilonewton,
    KilogramForce,
    PoundForce,
};

// "N", "kN", "kgf", "lbf".
[[nodiscard]] const char* forceUnitName(ForceUnit unit);
// The names above and the spellings files use ("n", "kg", "kp", "lb", …), any case.
[[nodiscard]] std::optional<ForceUnit> forceUnitFromName(std::string_view name);
[[nodiscard]] double newtonsPer(ForceUnit unit);

inline constexpr int64_t kMaxExportSamples = 2'000'000; // of one trial: 200 s at 10 kHz
// Kept of all trials read at once, their times too.
inline constexpr int64_t kMaxExportValues = 8'000'000;
inline constexpr size_t kMaxExportLineBytes = 1 << 20; // 10,000 columns of 100 characters
// The most bytes of an export that is read whole (hashed and kept as the record of a trial).
inline constexpr size_t kMaxExportFileBytes = 128u << 20;

// A column as an option names it: its number from 1 or its name; several joined by "+" add up
// (the beams of one plate).
using ColumnChoice = std::string;

// What the user settles; anything left open the reader finds or refuses.
struct ExportOptions
{
    std::optional<double> rateHz;                    // --rate HZ
    std::optional<ColumnChoice> column;              // --column NAME|N: one plate
    std::optional<std::vector<ColumnChoice>> plates; // --plates A,B: left and right
    std::optional<ForceUnit> unit;                   // --unit
    std::optional<int> trial;                        // --trial N, from 1
};

// "A,B" of --plates; nullopt (with message) unless it names exactly two columns.
[[nodiscard]] std::optional<std::vector<ColumnChoice>> platesFromText(std::string_view text,
                                                                      std::string& message);

// The columns of one plate, added up.
struct ExportChannel
{
    std::vector<int> columns;       // from 1
    std::vector<std::string> names; // as the header shows them; empty without a header

    bool operator==(const ExportChannel&) const = default;
};

enum class RateSource
{
    TimeColumn,
    Header, // a line above the columns states it
    Option,
};

enum class UnitSource
{
    Names, // the columns' names or their units line
    Header,
    Option,
    Assumed, // the file names none: newtons
};

// How one trial was read: enough to read it again the same way, and to show the user.
struct ExportMapping
{
    char separator = ','; // '\t', ';', ',' or ' ' (blanks)
    char decimal = '.';   // '.' or ','
    int64_t firstRow = 1; // line of the first row of numbers, from 1
    int trial = 1;        // of trials side by side
    int trials = 1;
    int timeColumn = 0; // from 1; 0: none
    bool timeInMs = false;
    std::string timeName;
    std::vector<ExportChannel> plates; // one, or left and right
    ForceUnit unit = ForceUnit::Newton;
    UnitSource unitSource = UnitSource::Assumed;
    double rateHz = 0.0;
    RateSource rateSource = RateSource::Option;

    bool operator==(const ExportMapping&) const = default;
};

// One line of "key=value" items, e.g.
//   time=1 s "Time (s)"; force=2 "Fz (N)"; unit=N (names); rate=1000 Hz (time column);
//   trial=1/1; rows=2; sep=comma; decimal=point
// the text that is printed, kept in the sidecar and shown with the results.
[[nodiscard]] std::string mappingText(const ExportMapping& mapping);
// Its items, as mappingText joins them with "; ".
[[nodiscard]] std::vector<std::string> mappingItems(const ExportMapping& mapping);
// The mapping of mappingText; nullopt (with message) for any other text.
[[nodiscard]] std::optional<ExportMapping> mappingFromText(std::string_view text,
                                                           std::string& message);

// What the header says of a column, for the list of columns in messages and the CLI.
struct ExportColumn
{
    int number = 0;   // from 1
    std::string name; // as shown; empty without a header
    std::string role; // "time", "index", "force", "left", "right", "total", "beam 2", "other"
};

// One trial as every analysis takes it: at its own rate, the plates apart where there are two.
struct ExportTrial
{
    ExportMapping mapping;
    ForceTrace trace; // its first sample's time is the time column's (0 without one)
};

// Lines that carry no sample, counted; the first of each kind named by its line.
struct ExportSkips
{
    int64_t blankLines = 0;
    int64_t textLines = 0;    // not a row of numbers: comments, markers, a footer
    int64_t raggedRows = 0;   // more or fewer cells than the header, used where the trial's are
    int64_t rowsAfterEnd = 0; // after the last sample, where one trial is read: a footer
    int64_t firstTextLine = 0;
    int64_t firstRaggedRow = 0;
};

struct ExportReading
{
    bool ok = false;
    std::string message; // why the file is refused: the columns found and the option to give
    std::vector<ExportColumn> columns;
    std::vector<ExportTrial> trials; // the one asked for, or every trial side by side
    ExportSkips skips;
    std::vector<std::string> notes; // columns found but not used, and why
};

// Reads one export. With mapping, reads as it says (and refuses a file it does not fit);
// options are then not looked at.
[[nodiscard]] ExportReading readForceExport(std::string_view bytes, const ExportOptions& options,
                                            const ExportMapping* mapping = nullptr);
// The same from a file, read in pieces: only a regular file is opened, without blocking.
[[nodiscard]] ExportReading readForceExportFile(const std::string& path,
                                                const ExportOptions& options,
                                                const ExportMapping* mapping = nullptr);

// A regular file that is not one of the program's own (.t42, .v42, or a file that begins as
// they do under another name): read as another plate's export when it is opened by its name.
[[nodiscard]] bool isExportFile(const std::string& path);

// The extensions of exports a folder's search takes: .txt, .csv and .tsv, any case.
[[nodiscard]] bool hasExportExtension(std::string_view path);

// Whether a file found in a folder is a table of numbers the reader would read (a note, a
// report or a spreadsheet of results is not): its first lines hold rows of numbers. Reads at
// most its first 64 KiB, of a regular file only.
[[nodiscard]] bool holdsRowsOfNumbers(const std::string& path);

// The skips and notes as lines for the user, e.g. "2 blank lines skipped".
[[nodiscard]] std::vector<std::string> readingRemarks(const ExportReading& reading);
