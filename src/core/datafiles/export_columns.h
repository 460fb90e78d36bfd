#pragma once

// The header rules of the export reader: what a column's name says (time, index, a plate's
// force, a beam, a trial side by side) and which columns make each trial. Where the names leave
// a choice open, the plan is refused with the option that settles it.

#include "core/datafiles/force_export.h"

#include <optional>
#include <string>
#include <vector>

// One column's header, top to bottom: the lines above the names (a run or a plate, a signal's
// type), its name, and its cell of a units line.
struct HeaderColumn
{
    std::vector<std::string> groups;
    std::string name;
    std::string unit;
};

enum class ColumnRole
{
    Unknown, // unnamed, or a name that says nothing the reader knows
    Index,
    Time,
    Force,
    Other, // a named signal that is not the plate's normal force: shear, moments, centre of
           // pressure
};

enum class PlateSide
{
    None,
    Left,
    Right,
    Total,    // combined, total, sum
    Numbered, // FP1, plate 2
};

struct ColumnMeaning
{
    ColumnRole role = ColumnRole::Unknown;
    PlateSide side = PlateSide::None;
    int plate = 0;         // of a numbered plate
    int beam = 0;          // a beam of a plate, from 1
    bool numbered = false; // a number after the name that says neither plate nor trial ("Fz2")
    std::string trialKey;  // a run or trial side by side, or a file's name above its columns
    std::optional<ForceUnit> unit;
    std::optional<bool> timeInMs;
    std::string name;  // the names line's cell
    std::string shown; // with what the lines above and the units line add, as messages show it
};

[[nodiscard]] ColumnMeaning columnMeaning(const HeaderColumn& column);

// What the first rows say of a column, for columns without a name that says it.
struct ColumnProbe
{
    bool numbers = false;     // every cell looked at is a number
    bool regular = false;     // rising by an even step
    bool countsByOne = false; // whole numbers rising by one: a sample index
    double step = 0.0;
};

// The columns of one trial.
struct PlannedTrial
{
    int trial = 1; // of trials side by side
    int trials = 1;
    int timeColumn = 0; // from 1; 0: none
    bool timeInMs = false;
    std::string timeName;
    int indexColumn = 0;
    std::vector<ExportChannel> plates;
    std::optional<ForceUnit> unit; // from the names
};

struct ColumnPlan
{
    bool ok = false;
    std::string message;
    std::vector<PlannedTrial> trials;
    std::vector<std::string> notes;
    std::vector<ExportColumn> columns; // every column with the role the plan gave it
};

// The trials of a file and their columns: the one trial asked for with --trial, else all of them.
[[nodiscard]] ColumnPlan planColumns(const std::vector<ColumnMeaning>& meanings,
                                     const std::vector<ColumnProbe>& probes, bool hasHeader,
                                     const ExportOptions& options);

// "1 "Time (s)" (time), 2 "Fz (N)" (force), …" for messages; long lists end with a count.
[[nodiscard]] std::string columnsFound(const std::vector<ExportColumn>& columns);

// What a line above the columns states: "Sample rate: 1000 Hz", "Units: kN".
[[nodiscard]] std::optional<double> headerRate(std::string_view line);
[[nodiscard]] std::optional<ForceUnit> headerUnit(std::string_view line);

// True when the text is one of the units a header names (N, kN, s, ms, …), with or without
// brackets.
[[nodiscard]] bool isUnitText(std::string_view text);
