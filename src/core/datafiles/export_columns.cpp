#include "core/datafiles/export_columns.h"

#include "core/datafiles/export_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <map>
#include <set>

namespace {

using Words = std::vector<std::string>;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = lower(c);
    return out;
}

// Lower-case words of a name, split at anything that is neither a letter nor a digit and
// between letters and digits ("FP1" is "fp" "1"). Bytes of UTF-8 letters count as letters.
Words wordsOf(std::string_view text)
{
    Words words;
    std::string word;
    auto flush = [&] {
        if (!word.empty())
            words.push_back(word);
        word.clear();
    };
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        const bool digit = isDigit(c);
        const bool letter = std::isalpha(u) != 0 || u >= 0x80;
        if (!digit && !letter) {
            flush();
            continue;
        }
        if (!word.empty() && isDigit(word.back()) != digit)
            flush();
        word += lower(c);
    }
    flush();
    return words;
}

bool isNumberWord(const std::string& w)
{
    return !w.empty() && std::all_of(w.begin(), w.end(), isDigit) && w.size() <= 6;
}

bool among(const std::string& w, std::initializer_list<const char*> list)
{
    return std::any_of(list.begin(), list.end(), [&](const char* x) { return w == x; });
}

bool anyAmong(const Words& words, std::initializer_list<const char*> list)
{
    return std::any_of(words.begin(), words.end(),
                       [&](const std::string& w) { return among(w, list); });
}

// Signals of a plate that are not its normal force, and other channels beside it.
const std::initializer_list<const char*> kOtherWords = {
    "x",     "y",        "fx",    "fy",   "mx",       "my",      "mz",      "tx",
    "ty",    "tz",       "cop",   "copx", "copy",     "cofp",    "cx",      "cy",
    "cpx",   "cpy",      "ax",    "ay",   "az",       "moment",  "moments", "torque",
    "shear", "acc",      "accel", "free", "velocity", "vel",     "power",   "displacement",
    "disp",  "position", "pos",   "emg",  "angle",    "trigger", "marker",  "event",
    "sync",  "voltage",  "volt",  "mass", "impulse",  "rfd",     "jerk",    "work"};
const std::initializer_list<const char*> kForceWords = {
    "force", "fz", "z", "grf", "vgrf", "vertical", "normal", "load", "kraft", "f", "fn", "fv"};
const std::initializer_list<const char*> kTimeWords = {
    "time", "t",    "timestamp", "zeit", "temps", "tiempo",      "seconds",     "second",
    "sec",  "secs", "s",         "ms",   "msec",  "millisecond", "milliseconds"};
const std::initializer_list<const char*> kIndexWords = {
    "index", "idx", "sample", "samples", "frame", "frames", "item",  "n",
    "no",    "nr",  "number", "num",     "count", "id",     "point", "row"};
const std::initializer_list<const char*> kLeftWords = {"left", "l", "links", "lt", "lft"};
const std::initializer_list<const char*> kRightWords = {"right", "r", "rechts", "rt", "rgt"};
const std::initializer_list<const char*> kTotalWords = {"combined", "total", "sum", "both"};
const std::initializer_list<const char*> kPlateWords = {"fp",         "plate", "platform",
                                                        "forceplate", "plt",   "pf"};
const std::initializer_list<const char*> kTrialWords = {
    "trial", "run", "jump", "rep", "repetition", "attempt", "test", "take", "set", "try"};

struct UnitWord
{
    const char* word;
    std::optional<ForceUnit> force;
    bool ms; // a time unit: milliseconds, else seconds
};

const std::array<UnitWord, 19> kUnitWords = {{
    {"n", ForceUnit::Newton, false},
    {"newton", ForceUnit::Newton, false},
    {"newtons", ForceUnit::Newton, false},
    {"kn", ForceUnit::Kilonewton, false},
    {"kilonewton", ForceUnit::Kilonewton, false},
    {"kgf", ForceUnit::KilogramForce, false},
    {"kg", ForceUnit::KilogramForce, false},
    {"kp", ForceUnit::KilogramForce, false},
    {"lbf", ForceUnit::PoundForce, false},
    {"lb", ForceUnit::PoundForce, false},
    {"lbs", ForceUnit::PoundForce, false},
    {"s", std::nullopt, false},
    {"sec", std::nullopt, false},
    {"secs", std::nullopt, false},
    {"second", std::nullopt, false},
    {"seconds", std::nullopt, false},
    {"ms", std::nullopt, true},
    {"msec", std::nullopt, true},
    {"milliseconds", std::nullopt, true},
}};

const UnitWord* unitWord(std::string_view text)
{
    const std::string w = lowered(trimBlanks(text));
    for (const UnitWord& u : kUnitWords)
        if (w == u.word)
            return &u;
    return nullptr;
}

// The text inside brackets at the end of a name, and the name before it.
bool bracketedUnit(std::string_view name, std::string_view& base, std::string_view& unit)
{
    name = trimBlanks(name);
    if (name.size() < 3)
        return false;
    const char close = name.back();
    const char open = close == ')' ? '(' : close == ']' ? '[' : close == '}' ? '{' : '\0';
    if (open == '\0')
        return false;
    const size_t at = name.rfind(open);
    if (at == std::string_view::npos)
        return false;
    unit = trimBlanks(name.substr(at + 1, name.size() - at - 2));
    base = trimBlanks(name.substr(0, at));
    return true;
}

struct NameParts
{
    Words words; // of the name without its unit
    const UnitWord* unit = nullptr;
};

NameParts partsOf(std::string_view name)
{
    NameParts p;
    std::string_view base, unit;
    if (bracketedUnit(name, base, unit) && (p.unit = unitWord(unit)) != nullptr) {
        p.words = wordsOf(base);
        return p;
    }
    p.words = wordsOf(name);
    // "time_s", "Fz N", "Force in kN": a last word that is a unit, after the name.
    if (p.words.size() >= 2 && (p.unit = unitWord(p.words.back())) != nullptr) {
        p.words.pop_back();
        if (!p.words.empty() && p.words.back() == "in")
            p.words.pop_back();
    }
    return p;
}

bool looksLikeFileName(std::string_view cell)
{
    if (cell.find('/') != std::string_view::npos || cell.find('\\') != std::string_view::npos)
        return true;
    const size_t dot = cell.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || cell.size() - dot - 1 < 2 ||
        cell.size() - dot - 1 > 4)
        return false;
    const std::string_view ext = cell.substr(dot + 1);
    return std::all_of(ext.begin(), ext.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }) &&
           !std::all_of(ext.begin(), ext.end(), isDigit);
}

// The qualifiers a cell's words carry: a side, a plate's or beam's number, a trial. Numbers
// that none of them take are left over.
struct Qualifiers
{
    PlateSide side = PlateSide::None;
    int plate = 0;
    int beam = 0;
    std::string trial;
    bool looseNumber = false;
};

void qualify(const Words& words, Qualifiers& q)
{
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        const bool numberFollows = i + 1 < words.size() && isNumberWord(words[i + 1]);
        if (among(w, kLeftWords))
            q.side = PlateSide::Left;
        else if (among(w, kRightWords))
            q.side = PlateSide::Right;
        else if (among(w, kTotalWords) && q.side == PlateSide::None)
            q.side = PlateSide::Total;
        else if (numberFollows && among(w, kPlateWords)) {
            q.plate = std::stoi(words[++i]);
        } else if (numberFollows && w == "beam") {
            q.beam = std::stoi(words[++i]);
        } else if (numberFollows && among(w, kTrialWords)) {
            q.trial = w + " " + std::to_string(std::stoi(words[i + 1]));
            ++i;
        } else if (isNumberWord(w)) {
            q.looseNumber = true;
        }
    }
}

std::string roleText(const ColumnMeaning& m)
{
    switch (m.role) {
    case ColumnRole::Time:
        return "time";
    case ColumnRole::Index:
        return "index";
    case ColumnRole::Other:
        return "other";
    case ColumnRole::Unknown:
        return "unknown";
    case ColumnRole::Force:
        break;
    }
    std::string text = m.side == PlateSide::Left       ? "left"
                       : m.side == PlateSide::Right    ? "right"
                       : m.side == PlateSide::Total    ? "total"
                       : m.side == PlateSide::Numbered ? "plate " + std::to_string(m.plate)
                                                       : "force";
    if (m.beam > 0)
        text += (text == "force" ? std::string("beam ") : " beam ") + std::to_string(m.beam);
    return text;
}

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string columnLabel(int number, const ColumnMeaning& m)
{
    return m.shown.empty() ? "column " + std::to_string(number)
                           : "column " + std::to_string(number) + " " + quoted(m.shown);
}

std::string numberList(const std::vector<int>& columns)
{
    std::string s;
    for (size_t i = 0; i < columns.size(); ++i)
        s += (i ? (i + 1 == columns.size() ? " and " : ", ") : "") + std::to_string(columns[i]);
    return s;
}

// Which of a trial's plates a force column feeds: 1 left, 2 right, 0 neither, -1 a third plate.
int plateSlot(const ColumnMeaning& m)
{
    if (m.side == PlateSide::Left)
        return 1;
    if (m.side == PlateSide::Right)
        return 2;
    if (m.side == PlateSide::Numbered)
        return m.plate == 1 || m.plate == 2 ? m.plate : -1;
    return 0;
}

struct Group
{
    std::vector<int> columns; // from 0
    std::string key;
};

struct Grouping
{
    std::vector<Group> groups;
    std::vector<int> shared; // columns of no trial: a time column they all share
    bool keyed = false;
    bool ownTimes = true; // each trial after the first has its own time or index column
};

bool isForce(const ColumnMeaning& m)
{
    return m.role == ColumnRole::Force;
}

bool isClock(const ColumnMeaning& m)
{
    return m.role == ColumnRole::Time || m.role == ColumnRole::Index;
}

Grouping groupColumns(const std::vector<ColumnMeaning>& m)
{
    Grouping g;
    g.keyed = std::any_of(m.begin(), m.end(), [](const ColumnMeaning& c) {
        return !c.trialKey.empty() && (isForce(c) || isClock(c));
    });
    const int width = static_cast<int>(m.size());
    if (g.keyed) {
        std::map<std::string, size_t> byKey;
        for (int i = 0; i < width; ++i) {
            if (m[i].trialKey.empty()) {
                g.shared.push_back(i);
                continue;
            }
            auto [it, added] = byKey.emplace(m[i].trialKey, g.groups.size());
            if (added)
                g.groups.push_back({{}, m[i].trialKey});
            g.groups[it->second].columns.push_back(i);
        }
        return g;
    }
    // Without names for the trials, a trial ends where its columns start again: a time column
    // after a force, or a second force of the same plate.
    g.groups.emplace_back();
    for (int i = 0; i < width; ++i) {
        Group& current = g.groups.back();
        const bool hasForce = std::any_of(current.columns.begin(), current.columns.end(),
                                          [&](int k) { return isForce(m[k]); });
        bool fresh = false;
        if (isClock(m[i])) {
            fresh = hasForce;
        } else if (isForce(m[i])) {
            fresh = std::any_of(current.columns.begin(), current.columns.end(), [&](int k) {
                return isForce(m[k]) && m[k].side == m[i].side && m[k].plate == m[i].plate &&
                       m[k].beam == m[i].beam;
            });
        }
        if (fresh)
            g.groups.emplace_back();
        g.groups.back().columns.push_back(i);
    }
    for (size_t k = 1; k < g.groups.size(); ++k) {
        const auto& cols = g.groups[k].columns;
        if (std::none_of(cols.begin(), cols.end(), [&](int c) { return isClock(m[c]); }))
            g.ownTimes = false;
    }
    return g;
}

std::optional<ExportChannel> beamChannel(const std::vector<int>& beams,
                                         const std::vector<ColumnMeaning>& m)
{
    std::vector<std::pair<int, int>> byNumber;
    for (int c : beams)
        byNumber.emplace_back(m[c].beam, c);
    std::sort(byNumber.begin(), byNumber.end());
    if (byNumber.size() < 2)
        return std::nullopt;
    for (size_t i = 0; i < byNumber.size(); ++i)
        if (byNumber[i].first != static_cast<int>(i) + 1)
            return std::nullopt;
    ExportChannel channel;
    for (const auto& [number, c] : byNumber) {
        channel.columns.push_back(c + 1);
        channel.names.push_back(m[c].shown);
    }
    return channel;
}

ExportChannel singleChannel(int c, const std::vector<ColumnMeaning>& m)
{
    return {{c + 1}, {m[c].shown}};
}

std::string listOf(const std::vector<int>& columns, const std::vector<ColumnMeaning>& m)
{
    constexpr size_t kShown = 6;
    const size_t shown = columns.size() > kShown ? kShown - 1 : columns.size();
    std::string s;
    for (size_t i = 0; i < shown; ++i)
        s += (i ? (i + 1 == columns.size() ? " and " : ", ") : "") +
             columnLabel(columns[i] + 1, m[columns[i]]);
    if (shown < columns.size())
        s += " and " + withThousands(static_cast<int64_t>(columns.size() - shown)) + " more";
    return s;
}

std::string ambiguousForces(const std::vector<int>& forces, const std::vector<ColumnMeaning>& m)
{
    std::vector<int> numbers;
    for (int c : forces)
        numbers.push_back(c + 1);
    std::string numbersText;
    for (size_t i = 0; i < numbers.size() && i < 2; ++i)
        numbersText += (i ? "," : "") + std::to_string(numbers[i]);
    return "the force is not clear: " + listOf(forces, m) + " are forces; give --plates " +
           numbersText + " when they are a left and a right plate, --column N for one of them, " +
           "or --trial N when they are trials side by side";
}

// The plates of one trial's columns; nullopt (with message) when the names leave them open.
std::optional<std::vector<ExportChannel>> platesOf(const std::vector<int>& columns,
                                                   const std::vector<ColumnMeaning>& m,
                                                   std::vector<std::string>& notes,
                                                   std::string& message)
{
    std::array<std::vector<int>, 3> whole, beams; // by slot: 0 no side, 1 left, 2 right
    std::vector<int> forces;
    for (int c : columns) {
        if (!isForce(m[c]))
            continue;
        forces.push_back(c);
        const int slot = plateSlot(m[c]);
        if (slot < 0) {
            message = "more plates than two: " + listOf({c}, m) +
                      " is a third; give --plates A,B for the two to read, or --column N";
            return std::nullopt;
        }
        (m[c].beam > 0 ? beams : whole)[static_cast<size_t>(slot)].push_back(c);
    }
    if (forces.empty()) {
        message = "no column is named as a force";
        return std::nullopt;
    }
    std::array<std::optional<ExportChannel>, 3> channel;
    for (size_t slot = 0; slot < 3; ++slot) {
        if (whole[slot].size() > 1) {
            message = ambiguousForces(whole[slot], m);
            return std::nullopt;
        }
        if (whole[slot].size() == 1) {
            channel[slot] = singleChannel(whole[slot][0], m);
            if (!beams[slot].empty())
                notes.push_back(listOf(beams[slot], m) +
                                " not used: " + columnLabel(whole[slot][0] + 1, m[whole[slot][0]]) +
                                " is their sum");
        } else if (!beams[slot].empty()) {
            channel[slot] = beamChannel(beams[slot], m);
            if (!channel[slot]) {
                message = "the beams " + listOf(beams[slot], m) +
                          " are not beams 1 to N of one plate; give --column A+B+… for the " +
                          "columns that add up to the plate";
                return std::nullopt;
            }
        }
    }
    if (channel[1] && channel[2]) {
        if (channel[0])
            notes.push_back(columnLabel(channel[0]->columns[0], m[channel[0]->columns[0] - 1]) +
                            " not used: the force analysed is the sum of the plates");
        return std::vector<ExportChannel>{*channel[1], *channel[2]};
    }
    // One plate: the total where there is one, else the one side named.
    for (size_t slot : {size_t{0}, size_t{1}, size_t{2}}) {
        if (!channel[slot])
            continue;
        for (size_t other = 0; other < 3; ++other)
            if (other != slot && channel[other])
                notes.push_back(
                    columnLabel(channel[other]->columns[0], m[channel[other]->columns[0] - 1]) +
                    " not used: one side without the other");
        return std::vector<ExportChannel>{*channel[slot]};
    }
    message = "no column is named as a force";
    return std::nullopt;
}

// A column an option names: its number or its name (a name several columns have is refused
// unless the trial asked for holds one of them).
std::optional<int> columnOf(std::string_view choice, const std::vector<ColumnMeaning>& m,
                            const std::vector<int>* within, const char* option,
                            std::string& message)
{
    choice = trimBlanks(choice);
    const int width = static_cast<int>(m.size());
    if (!choice.empty() && std::all_of(choice.begin(), choice.end(), isDigit) &&
        choice.size() <= 6) {
        const int n = std::stoi(std::string(choice));
        if (n < 1 || n > width) {
            message = std::string(option) + " " + std::string(choice) + ": the file has " +
                      std::to_string(width) + (width == 1 ? " column" : " columns");
            return std::nullopt;
        }
        return n - 1;
    }
    const std::string wanted = lowered(choice);
    std::vector<int> found;
    for (int i = 0; i < width; ++i)
        if (!m[i].shown.empty() && (lowered(m[i].shown) == wanted || lowered(m[i].name) == wanted))
            found.push_back(i);
    if (found.size() > 1 && within != nullptr) {
        std::vector<int> inTrial;
        for (int c : found)
            if (std::find(within->begin(), within->end(), c) != within->end())
                inTrial.push_back(c);
        if (!inTrial.empty())
            found = inTrial;
    }
    if (found.size() == 1)
        return found[0];
    if (found.empty()) {
        message = std::string(option) + ": no column is named \"" + std::string(choice) + "\"";
    } else {
        std::vector<int> numbers;
        for (int c : found)
            numbers.push_back(c + 1);
        message = std::string(option) + ": \"" + std::string(choice) + "\" names columns " +
                  numberList(numbers) + "; give its number";
    }
    return std::nullopt;
}

std::optional<ExportChannel> channelOf(const ColumnChoice& choice,
                                       const std::vector<ColumnMeaning>& m,
                                       const std::vector<int>* within, const char* option,
                                       std::string& message)
{
    ExportChannel channel;
    size_t from = 0;
    const std::string_view text = choice;
    for (;;) {
        const size_t plus = text.find('+', from);
        const std::string_view part = text.substr(
            from, plus == std::string_view::npos ? std::string_view::npos : plus - from);
        const auto c = columnOf(part, m, within, option, message);
        if (!c)
            return std::nullopt;
        if (std::find(channel.columns.begin(), channel.columns.end(), *c + 1) !=
            channel.columns.end()) {
            message = std::string(option) + ": column " + std::to_string(*c + 1) + " given twice";
            return std::nullopt;
        }
        channel.columns.push_back(*c + 1);
        channel.names.push_back(m[*c].shown);
        if (plus == std::string_view::npos)
            return channel;
        from = plus + 1;
    }
}

// The time or index column of a trial: its own, else one all trials share.
void clockOf(const std::vector<int>& columns, const Grouping& g,
             const std::vector<ColumnMeaning>& m, PlannedTrial& t)
{
    auto take = [&](const std::vector<int>& cols) {
        for (int c : cols) {
            if (m[c].role == ColumnRole::Time && t.timeColumn == 0) {
                t.timeColumn = c + 1;
                t.timeName = m[c].shown;
            } else if (m[c].role == ColumnRole::Index && t.indexColumn == 0) {
                t.indexColumn = c + 1;
            }
        }
    };
    take(columns);
    if (t.timeColumn == 0 && t.indexColumn == 0)
        take(g.shared);
    if (t.timeColumn == 0 && t.indexColumn == 0 && !g.groups.empty())
        take(g.groups.front().columns);
}

// The unit the names give the plates' columns; false (with message) when they differ.
bool unitOf(const std::vector<ColumnMeaning>& m, PlannedTrial& t, std::string& message)
{
    for (const ExportChannel& ch : t.plates) {
        for (int c : ch.columns) {
            const auto& u = m[c - 1].unit;
            if (!u)
                continue;
            if (t.unit && *t.unit != *u) {
                message = std::string("the force columns have different units (") +
                          forceUnitName(*t.unit) + " and " + forceUnitName(*u) +
                          "); give --unit N|kN|kgf|lbf";
                return false;
            }
            t.unit = u;
        }
    }
    return true;
}

// Seconds or milliseconds of a time column whose name does not say: the one that gives a rate
// the analyses take.
bool timeUnitOf(const std::vector<ColumnMeaning>& m, const std::vector<ColumnProbe>& probes,
                PlannedTrial& t, std::string& message)
{
    if (t.timeColumn == 0)
        return true;
    const ColumnMeaning& c = m[t.timeColumn - 1];
    if (c.timeInMs) {
        t.timeInMs = *c.timeInMs;
        return true;
    }
    const ColumnProbe& p = probes[t.timeColumn - 1];
    const auto fits = [](double hz) { return hz >= kMinRateHz && hz <= kMaxRateHz; };
    const bool seconds = p.step > 0.0 && fits(1.0 / p.step);
    const bool millis = p.step > 0.0 && fits(1000.0 / p.step);
    if (seconds == millis) {
        message = columnLabel(t.timeColumn, c) +
                  " gives no unit, and its steps fit neither seconds nor milliseconds at 100 to " +
                  "10,000 Hz; give --rate HZ";
        return false;
    }
    t.timeInMs = millis;
    return true;
}

// The first number after position from: digits with a point or a comma.
std::optional<double> numberAfter(std::string_view line, size_t from)
{
    size_t i = from;
    while (i < line.size() && !isDigit(line[i]))
        ++i;
    if (i == line.size())
        return std::nullopt;
    std::string digits;
    for (; i < line.size(); ++i) {
        const bool mark = (line[i] == '.' || line[i] == ',') && i + 1 < line.size() &&
                          isDigit(line[i + 1]) && digits.find('.') == std::string::npos;
        if (!isDigit(line[i]) && !mark)
            break;
        digits += mark ? '.' : line[i];
    }
    double value = 0.0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> headerRate(std::string_view line)
{
    const Words words = wordsOf(line);
    if (words.empty())
        return std::nullopt;
    const auto key = [](const std::string& w) {
        return among(w, {"rate", "frequency", "freq", "samplerate", "samplingrate",
                         "samplingfrequency", "samplefrequency", "fs"});
    };
    const bool sampling = std::any_of(words.begin(), words.end(), [](const std::string& w) {
        return w.rfind("sampl", 0) == 0 || w == "hz" || w == "fs" || w == "acquisition";
    });
    const bool first = key(words.front());
    if (!(first || (sampling && std::any_of(words.begin(), words.end(), key))))
        return std::nullopt;
    // The number after the key word, not a date or a name before it.
    const std::string low = lowered(line);
    size_t at = std::string::npos;
    for (const char* k : {"rate", "frequen", "freq", "fs"}) {
        const size_t p = low.find(k);
        if (p != std::string::npos && (at == std::string::npos || p < at))
            at = p;
    }
    const auto value = numberAfter(line, at == std::string::npos ? 0 : at);
    return value && *value > 0.0 ? value : std::nullopt;
}

std::optional<ForceUnit> headerUnit(std::string_view line)
{
    const Words words = wordsOf(line);
    if (words.size() < 2 || !among(words.front(), {"unit", "units", "einheit", "forceunit"}))
        return std::nullopt;
    for (size_t i = 1; i < words.size(); ++i) {
        if (among(words[i], {"force", "of", "is"}))
            continue;
        const UnitWord* u = unitWord(words[i]);
        return u != nullptr ? u->force : std::nullopt;
    }
    return std::nullopt;
}

bool isUnitText(std::string_view text)
{
    std::string_view base, unit;
    if (bracketedUnit(text, base, unit) && base.empty())
        text = unit;
    return unitWord(text) != nullptr;
}

ColumnMeaning columnMeaning(const HeaderColumn& column)
{
    ColumnMeaning m;
    m.name = std::string(trimBlanks(column.name));
    const NameParts parts = partsOf(column.name);
    const UnitWord* unit = parts.unit;
    if (unit == nullptr && !trimBlanks(column.unit).empty()) {
        std::string_view base, inside;
        unit = bracketedUnit(column.unit, base, inside) && base.empty() ? unitWord(inside)
                                                                        : unitWord(column.unit);
    }
    const Words& words = parts.words;

    Qualifiers q;
    std::vector<std::string> shownGroups;
    bool otherGroup = false;
    for (const std::string& cell : column.groups) {
        const std::string_view g = trimBlanks(cell);
        if (g.empty())
            continue;
        if (looksLikeFileName(g)) {
            q.trial = std::string(g);
            shownGroups.emplace_back(g);
            continue;
        }
        const Words gw = wordsOf(g);
        Qualifiers gq;
        qualify(gw, gq);
        otherGroup = otherGroup || anyAmong(gw, kOtherWords);
        if (gq.side != PlateSide::None || gq.plate > 0 || !gq.trial.empty()) {
            shownGroups.emplace_back(g);
            if (gq.side != PlateSide::None)
                q.side = gq.side;
            if (gq.plate > 0)
                q.plate = gq.plate;
            if (!gq.trial.empty())
                q.trial = gq.trial;
        }
    }
    Qualifiers nq;
    qualify(words, nq);
    if (nq.side != PlateSide::None)
        q.side = nq.side;
    if (nq.plate > 0)
        q.plate = nq.plate;
    if (!nq.trial.empty())
        q.trial = nq.trial;
    q.beam = nq.beam;
    q.looseNumber = nq.looseNumber;

    const bool forceUnit = unit != nullptr && unit->force.has_value();
    const bool timeUnit = unit != nullptr && !unit->force.has_value();
    if (m.name.empty()) {
        m.role = ColumnRole::Unknown;
    } else if (m.name == "#") {
        m.role = ColumnRole::Index;
    } else if (anyAmong(words, kOtherWords) || otherGroup) {
        m.role = ColumnRole::Other;
    } else if (anyAmong(words, kTimeWords) || (words.empty() && timeUnit)) {
        m.role = ColumnRole::Time;
        if (timeUnit)
            m.timeInMs = unit->ms;
        else if (anyAmong(words, {"ms", "msec", "millisecond", "milliseconds"}))
            m.timeInMs = true;
        else if (anyAmong(words, {"sec", "secs", "second", "seconds", "s"}))
            m.timeInMs = false;
    } else if (!words.empty() && std::all_of(words.begin(), words.end(), [](const std::string& w) {
                   return among(w, kIndexWords);
               })) {
        m.role = ColumnRole::Index;
    } else if (anyAmong(words, kForceWords) || forceUnit || q.side != PlateSide::None ||
               q.plate > 0 || q.beam > 0) {
        m.role = ColumnRole::Force;
    }
    if (m.role == ColumnRole::Force) {
        if (q.side == PlateSide::None && q.plate > 0)
            q.side = PlateSide::Numbered;
        m.side = q.side;
        m.plate = q.plate;
        m.beam = q.beam;
        m.numbered = q.looseNumber;
        if (forceUnit)
            m.unit = unit->force;
    }
    if (m.role == ColumnRole::Force || m.role == ColumnRole::Time || m.role == ColumnRole::Index)
        m.trialKey = q.trial;

    for (const std::string& g : shownGroups)
        m.shown += (m.shown.empty() ? "" : " ") + g;
    if (!m.name.empty())
        m.shown += (m.shown.empty() ? "" : " ") + m.name;
    if (parts.unit == nullptr && unit != nullptr && !m.shown.empty())
        m.shown += " (" + std::string(trimBlanks(column.unit)) + ")";
    m.shown = displayName(m.shown);
    return m;
}

std::string columnsFound(const std::vector<ExportColumn>& columns)
{
    constexpr size_t kShown = 12;
    std::string s = "columns found: ";
    for (size_t i = 0; i < columns.size() && i < kShown; ++i) {
        const ExportColumn& c = columns[i];
        s += (i ? ", " : "") + std::to_string(c.number) +
             (c.name.empty() ? std::string() : " " + quoted(c.name)) + " (" + c.role + ")";
    }
    if (columns.size() > kShown)
        s += " and " + withThousands(static_cast<int64_t>(columns.size() - kShown)) + " more";
    return s;
}

ColumnPlan planColumns(const std::vector<ColumnMeaning>& meanings,
                       const std::vector<ColumnProbe>& probes, bool hasHeader,
                       const ExportOptions& options)
{
    ColumnPlan plan;
    std::vector<ColumnMeaning> m = meanings;
    const int width = static_cast<int>(m.size());
    // Without a header a first column that rises evenly is the time (or, counting by one, the
    // sample index); a single column left over is the force.
    if (!hasHeader) {
        int first = 0;
        if (width >= 2 && probes[0].numbers && probes[0].regular) {
            m[0].role = probes[0].countsByOne ? ColumnRole::Index : ColumnRole::Time;
            first = 1;
        }
        if (width - first == 1)
            m[first].role = ColumnRole::Force;
    }
    for (int i = 0; i < width; ++i)
        plan.columns.push_back({i + 1, m[i].shown, roleText(m[i])});

    const Grouping g = groupColumns(m);
    auto refuse = [&](const std::string& message) {
        plan.ok = false;
        plan.message = message + "; " + columnsFound(plan.columns);
        return plan;
    };
    const int trialCount = static_cast<int>(g.groups.size());
    if (options.trial && (*options.trial < 1 || *options.trial > trialCount) && !options.column &&
        !options.plates)
        return refuse("--trial " + std::to_string(*options.trial) + ": the file holds " +
                      (trialCount == 1 ? std::string("one trial")
                                       : std::to_string(trialCount) + " trials side by side"));

    auto finish = [&](PlannedTrial t) -> bool {
        // Without a header the plates have no names at all, not empty ones.
        for (ExportChannel& ch : t.plates)
            if (std::all_of(ch.names.begin(), ch.names.end(),
                            [](const std::string& n) { return n.empty(); }))
                ch.names.clear();
        std::string message;
        if (!unitOf(m, t, message) || !timeUnitOf(m, probes, t, message)) {
            plan.message = message;
            return false;
        }
        plan.trials.push_back(std::move(t));
        return true;
    };

    if (options.column || options.plates) {
        const std::vector<int>* within = nullptr;
        if (options.trial && *options.trial >= 1 && *options.trial <= trialCount)
            within = &g.groups[static_cast<size_t>(*options.trial - 1)].columns;
        PlannedTrial t;
        std::string message;
        if (options.column) {
            const auto ch = channelOf(*options.column, m, within, "--column", message);
            if (!ch)
                return refuse(message);
            t.plates.push_back(*ch);
        } else {
            if (options.plates->size() != 2)
                return refuse("--plates takes two columns, A,B");
            for (const ColumnChoice& choice : *options.plates) {
                const auto ch = channelOf(choice, m, within, "--plates", message);
                if (!ch)
                    return refuse(message);
                t.plates.push_back(*ch);
            }
            for (int c : t.plates[0].columns)
                if (std::find(t.plates[1].columns.begin(), t.plates[1].columns.end(), c) !=
                    t.plates[1].columns.end())
                    return refuse("--plates: column " + std::to_string(c) + " is in both plates");
        }
        // The clock of the trial the first column chosen sits in.
        const int first = t.plates[0].columns[0] - 1;
        size_t group = 0;
        for (size_t k = 0; k < g.groups.size(); ++k)
            if (std::find(g.groups[k].columns.begin(), g.groups[k].columns.end(), first) !=
                g.groups[k].columns.end())
                group = k;
        clockOf(g.groups.empty() ? std::vector<int>{} : g.groups[group].columns, g, m, t);
        for (const ExportChannel& ch : t.plates)
            for (int c : ch.columns)
                if (c == t.timeColumn || c == t.indexColumn)
                    return refuse("column " + std::to_string(c) +
                                  " is the time or the sample index, not a force");
        t.trial = static_cast<int>(group) + 1;
        t.trials = std::max(trialCount, 1);
        if (!finish(std::move(t)))
            return refuse(plan.message);
        plan.ok = true;
        return plan;
    }

    if (!g.keyed && trialCount > 1 && !g.ownTimes && !options.trial) {
        std::vector<int> forces;
        for (int i = 0; i < width; ++i)
            if (isForce(m[i]))
                forces.push_back(i);
        return refuse(ambiguousForces(forces, m));
    }
    if (std::none_of(m.begin(), m.end(), isForce)) {
        std::vector<int> unknown;
        for (int i = 0; i < width; ++i)
            if (m[i].role == ColumnRole::Unknown)
                unknown.push_back(i);
        if (unknown.size() > 1 && !hasHeader)
            return refuse(ambiguousForces(unknown, m));
        return refuse("no column is named as a force; give --column NAME|N");
    }
    for (int k = 0; k < trialCount; ++k) {
        if (options.trial && *options.trial != k + 1)
            continue;
        const Group& group = g.groups[static_cast<size_t>(k)];
        PlannedTrial t;
        std::string message;
        const auto plates = platesOf(group.columns, m, plan.notes, message);
        if (!plates) {
            if (trialCount > 1)
                message = "trial " + std::to_string(k + 1) + ": " + message;
            return refuse(message);
        }
        t.plates = *plates;
        t.trial = k + 1;
        t.trials = trialCount;
        clockOf(group.columns, g, m, t);
        if (!finish(std::move(t)))
            return refuse(plan.message);
    }
    plan.ok = true;
    return plan;
}
