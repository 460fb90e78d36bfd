#include "core/datafiles/force_export.h"

#include "core/datafiles/data_file.h"
#include "core/datafiles/export_columns.h"
#include "core/datafiles/export_text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kSniffLines = 256;       // looked at to find the separator and the header
constexpr size_t kSniffBytes = 8u << 20;  // of those lines at most
constexpr size_t kHeaderBlockLines = 6;   // lines of names above the rows
constexpr size_t kProbeRows = 64;         // rows that say what an unnamed column is
constexpr size_t kMaxChannelColumns = 64; // columns that add up to one plate
constexpr size_t kMaxNameBytes = 120;     // of a column's name in the mapping

std::string shortNumber(double value)
{
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : std::string("?");
}

std::string hertz(double rate)
{
    const double rounded = std::round(rate);
    const bool whole = std::fabs(rate - rounded) < 1e-9 && std::fabs(rounded) < 1e15;
    return (whole ? withThousands(static_cast<int64_t>(rounded)) : shortNumber(rate)) + " Hz";
}

const char* separatorWord(char c)
{
    return c == '\t' ? "tab" : c == ';' ? "semicolon" : c == ',' ? "comma" : "blank";
}

const char* unitSourceWord(UnitSource s)
{
    switch (s) {
    case UnitSource::Names:
        return "names";
    case UnitSource::Header:
        return "header";
    case UnitSource::Option:
        return "option";
    case UnitSource::Assumed:
        break;
    }
    return "assumed";
}

const char* rateSourceWord(RateSource s)
{
    switch (s) {
    case RateSource::TimeColumn:
        return "time column";
    case RateSource::Header:
        return "header";
    case RateSource::Option:
        break;
    }
    return "option";
}

std::string quotedName(const std::string& name)
{
    std::string s = "\"";
    for (char c : name)
        s += c == '"' ? std::string("\"\"") : std::string(1, c);
    return s + "\"";
}

// ---- Reading the rows ------------------------------------------------------------------------

// Where a cell of a row goes: a trial's time, or one of its plates' sums.
struct Slot
{
    int column; // from 0
    size_t trial;
    int plate; // -1: the time
};

struct TrialState
{
    PlannedTrial plan;
    std::vector<std::vector<double>> plates;
    std::vector<double> times;
    int timeDecimals = 0;
    bool started = false;
    bool ended = false;
    int64_t endLine = 0;
    int endColumn = 0;
    int64_t leadingRows = 0;
    // This row's values, gathered before they are kept.
    std::vector<double> row;
    double rowTime = 0.0;
    int present = 0;
    int needed = 0;
    int firstMissingColumn = 0;
};

int decimalsOf(std::string_view cell, char decimal)
{
    if (cell.find_first_of("eE") != std::string_view::npos)
        return 9;
    const size_t at = cell.find(decimal);
    if (at == std::string_view::npos)
        return 0;
    size_t n = 0;
    for (size_t i = at + 1; i < cell.size() && cell[i] >= '0' && cell[i] <= '9'; ++i)
        ++n;
    return static_cast<int>(n);
}

class RowReader
{
  public:
    RowReader(char separator, char decimal, std::vector<TrialState>& trials)
        : separator_(separator), decimal_(decimal), trials_(trials)
    {
        for (size_t t = 0; t < trials_.size(); ++t) {
            TrialState& s = trials_[t];
            s.plates.resize(s.plan.plates.size());
            s.row.assign(s.plan.plates.size(), 0.0);
            if (s.plan.timeColumn > 0)
                slots_.push_back({s.plan.timeColumn - 1, t, -1});
            for (size_t p = 0; p < s.plan.plates.size(); ++p)
                for (int c : s.plan.plates[p].columns)
                    slots_.push_back({c - 1, t, static_cast<int>(p)});
            s.needed = static_cast<int>(std::count_if(slots_.begin(), slots_.end(),
                                                      [&](const Slot& x) { return x.trial == t; }));
        }
    }

    // False (with message) where the file cannot be read on.
    bool row(std::string_view line, int64_t lineNumber, ExportSkips& skips, std::string& message)
    {
        if (isBlankLine(line)) {
            ++skips.blankLines;
            return true;
        }
        splitCells(line, separator_, cells_);
        for (TrialState& s : trials_) {
            std::fill(s.row.begin(), s.row.end(), 0.0);
            s.present = 0;
            s.firstMissingColumn = 0;
        }
        bool anyNumber = false;
        for (const Slot& slot : slots_) {
            TrialState& s = trials_[slot.trial];
            double value = 0.0;
            const bool have = static_cast<size_t>(slot.column) < cells_.size() &&
                              parseCell(cells_[static_cast<size_t>(slot.column)], decimal_,
                                        value) == CellKind::Number;
            if (!have) {
                if (s.firstMissingColumn == 0)
                    s.firstMissingColumn = slot.column + 1;
                continue;
            }
            anyNumber = true;
            ++s.present;
            if (slot.plate < 0) {
                s.rowTime = value;
                s.timeDecimals = std::max(
                    s.timeDecimals, decimalsOf(cells_[static_cast<size_t>(slot.column)], decimal_));
            } else {
                s.row[static_cast<size_t>(slot.plate)] += value;
            }
        }
        if (!anyNumber) {
            double ignored = 0.0;
            anyNumber = std::any_of(cells_.begin(), cells_.end(), [&](std::string_view c) {
                return parseCell(c, decimal_, ignored) == CellKind::Number;
            });
        }
        if (!anyNumber) {
            if (skips.textLines++ == 0)
                skips.firstTextLine = lineNumber;
            return true;
        }
        if (width_ == 0)
            width_ = cells_.size();
        else if (cells_.size() != width_ && skips.raggedRows++ == 0)
            skips.firstRaggedRow = lineNumber;
        for (TrialState& s : trials_) {
            const std::string who =
                trials_.size() > 1 ? "trial " + std::to_string(s.plan.trial) + ": " : "";
            // A row without all of the trial's numbers: before its first sample the trial has
            // not begun, after it the trial has ended (a footer, a shorter trial beside a longer
            // one); numbers again after the end are a gap.
            if (s.present < s.needed) {
                if (!s.started) {
                    ++s.leadingRows;
                } else {
                    if (!s.ended) {
                        s.ended = true;
                        s.endLine = lineNumber;
                        s.endColumn = s.firstMissingColumn;
                    }
                    if (trials_.size() == 1)
                        ++skips.rowsAfterEnd;
                }
                continue;
            }
            if (s.ended) {
                message = who + "line " + withThousands(s.endLine) + ": column " +
                          std::to_string(s.endColumn) +
                          " holds no number where the recording goes on (a gap: empty, NaN or " +
                          "text); the reader takes recordings without gaps: cut or fill the " +
                          "file there";
                return false;
            }
            if (static_cast<int64_t>(s.plates[0].size()) >= kMaxExportSamples) {
                message = who + "more than " + withThousands(kMaxExportSamples) +
                          " samples; the reader takes recordings of up to that many (200 s at " +
                          "10,000 Hz): cut the file into trials";
                return false;
            }
            values_ += static_cast<int64_t>(s.row.size()) + (s.plan.timeColumn > 0 ? 1 : 0);
            if (values_ > kMaxExportValues) {
                message = "the trials side by side hold more than " +
                          withThousands(kMaxExportValues) +
                          " values; read them one at a time with --trial N";
                return false;
            }
            s.started = true;
            for (size_t p = 0; p < s.row.size(); ++p)
                s.plates[p].push_back(s.row[p]);
            if (s.plan.timeColumn > 0)
                s.times.push_back(s.plan.timeInMs ? s.rowTime / 1000.0 : s.rowTime);
        }
        return true;
    }

  private:
    char separator_;
    char decimal_;
    std::vector<TrialState>& trials_;
    std::vector<Slot> slots_;
    std::vector<std::string_view> cells_;
    size_t width_ = 0;
    int64_t values_ = 0;
};

// ---- Finding the layout ----------------------------------------------------------------------

struct WindowLine
{
    int64_t number;
    std::string text;
};

struct Layout
{
    char separator = ',';
    char decimal = '.';
    size_t firstRow = 0; // index into the window
    size_t width = 0;
};

bool isNumberRow(const std::vector<std::string_view>& cells, char decimal)
{
    bool number = false;
    for (std::string_view c : cells) {
        double v = 0.0;
        const CellKind k = parseCell(c, decimal, v);
        if (k == CellKind::Text)
            return false;
        number = number || k == CellKind::Number;
    }
    return number;
}

// The separator and decimal mark under which the longest run of lines are rows of numbers of
// one width; ties go to more columns, then to the order below.
std::optional<Layout> findLayout(const std::vector<WindowLine>& window)
{
    constexpr std::array<std::pair<char, char>, 8> kCandidates = {{{'\t', '.'},
                                                                   {'\t', ','},
                                                                   {';', '.'},
                                                                   {';', ','},
                                                                   {',', '.'},
                                                                   {',', ','},
                                                                   {' ', '.'},
                                                                   {' ', ','}}};
    std::optional<Layout> best;
    size_t bestRun = 0;
    std::vector<std::string_view> cells;
    for (const auto& [separator, decimal] : kCandidates) {
        size_t runStart = 0, runLength = 0, runWidth = 0;
        for (size_t i = 0; i < window.size(); ++i) {
            if (isBlankLine(window[i].text))
                continue;
            splitCells(window[i].text, separator, cells);
            if (!isNumberRow(cells, decimal)) {
                runLength = 0;
                continue;
            }
            if (runLength > 0 && cells.size() == runWidth) {
                ++runLength;
            } else {
                runStart = i;
                runLength = 1;
                runWidth = cells.size();
            }
            if (runLength > bestRun || (runLength == bestRun && best && runWidth > best->width)) {
                bestRun = runLength;
                best = Layout{separator, decimal, runStart, runWidth};
            }
        }
    }
    if (!best)
        return std::nullopt;
    // The rows begin at the first row of that width: a comment or a marker line may cut them.
    for (size_t i = 0; i < best->firstRow; ++i) {
        if (isBlankLine(window[i].text))
            continue;
        splitCells(window[i].text, best->separator, cells);
        if (cells.size() == best->width && isNumberRow(cells, best->decimal)) {
            best->firstRow = i;
            break;
        }
    }
    // Rows of numbers just above the run belong to it (a ragged first row).
    while (best->firstRow > 0) {
        const std::string& above = window[best->firstRow - 1].text;
        if (!isBlankLine(above)) {
            splitCells(above, best->separator, cells);
            if (!isNumberRow(cells, best->decimal))
                break;
        }
        --best->firstRow;
    }
    while (best->firstRow < window.size() && isBlankLine(window[best->firstRow].text))
        ++best->firstRow;
    return best;
}

struct Header
{
    std::vector<HeaderColumn> columns;
    bool present = false;
    std::vector<size_t> infoLines; // window lines above the names: what the file says of itself
};

Header readHeader(const std::vector<WindowLine>& window, const Layout& layout)
{
    Header h;
    h.columns.resize(layout.width);
    std::vector<std::vector<std::string>> block; // top to bottom
    std::vector<std::string_view> cells;
    size_t i = layout.firstRow;
    while (i > 0 && isBlankLine(window[i - 1].text))
        --i;
    size_t top = i;
    while (top > 0 && block.size() < kHeaderBlockLines) {
        const std::string& text = window[top - 1].text;
        if (isBlankLine(text))
            break;
        splitCells(text, layout.separator, cells);
        const bool fits = layout.width == 1 ? block.size() < 2
                                            : cells.size() >= 2 && cells.size() <= layout.width;
        if (!fits)
            break;
        std::vector<std::string> line;
        for (std::string_view c : cells)
            line.push_back(cellText(c));
        line.resize(layout.width);
        block.insert(block.begin(), std::move(line));
        --top;
    }
    for (size_t k = 0; k < top; ++k)
        h.infoLines.push_back(k);
    if (block.empty())
        return h;
    // A last line of units only, under the names.
    std::vector<std::string> units;
    if (block.size() >= 2) {
        const auto& last = block.back();
        const bool allUnits =
            std::all_of(
                last.begin(), last.end(),
                [](const std::string& c) { return c.empty() || c == "-" || isUnitText(c); }) &&
            std::any_of(last.begin(), last.end(), [](const std::string& c) { return !c.empty(); });
        if (allUnits) {
            units = last;
            block.pop_back();
        }
    }
    // For one column only its name and units: what stands above is the file's information.
    if (layout.width == 1 && block.size() > 1) {
        h.infoLines.push_back(top);
        block.erase(block.begin());
    }
    h.present = true;
    const auto& names = block.back();
    for (size_t c = 0; c < layout.width; ++c) {
        h.columns[c].name = displayName(names[c]);
        if (!units.empty())
            h.columns[c].unit = units[c];
    }
    // A label above names the columns to its right up to the next label ("Run #1" over its time
    // and force).
    for (size_t b = 0; b + 1 < block.size(); ++b) {
        std::string label;
        for (size_t c = 0; c < layout.width; ++c) {
            if (!block[b][c].empty())
                label = displayName(block[b][c]);
            h.columns[c].groups.push_back(label);
        }
    }
    return h;
}

std::vector<ColumnProbe> probeColumns(const std::vector<WindowLine>& window, const Layout& layout)
{
    std::vector<std::vector<double>> values(layout.width);
    std::vector<bool> numbers(layout.width, true);
    std::vector<std::string_view> cells;
    size_t rows = 0;
    for (size_t i = layout.firstRow; i < window.size() && rows < kProbeRows; ++i) {
        if (isBlankLine(window[i].text))
            continue;
        splitCells(window[i].text, layout.separator, cells);
        ++rows;
        for (size_t c = 0; c < layout.width; ++c) {
            double v = 0.0;
            if (c < cells.size() && parseCell(cells[c], layout.decimal, v) == CellKind::Number)
                values[c].push_back(v);
            else
                numbers[c] = false;
        }
    }
    std::vector<ColumnProbe> probes(layout.width);
    for (size_t c = 0; c < layout.width; ++c) {
        ColumnProbe& p = probes[c];
        const auto& v = values[c];
        p.numbers = numbers[c] && !v.empty();
        if (!p.numbers || v.size() < 3)
            continue;
        p.step = (v.back() - v.front()) / static_cast<double>(v.size() - 1);
        p.regular = p.step > 0.0;
        p.countsByOne = true;
        for (size_t k = 1; k < v.size() && p.regular; ++k) {
            const double d = v[k] - v[k - 1];
            p.regular = d >= 0.0 && d <= 2.0 * p.step;
            p.countsByOne = p.countsByOne && d == 1.0 && v[k] == std::floor(v[k]);
        }
        p.countsByOne = p.countsByOne && p.regular && v[0] == std::floor(v[0]);
    }
    return probes;
}

// ---- The rate --------------------------------------------------------------------------------

// The rate the time column gives, made a whole number of Hz where the column cannot tell it
// from one; false (with message) when its steps are not even.
bool rateFromTimes(const std::vector<double>& t, int decimals, double& rate, std::string& message)
{
    const size_t n = t.size();
    if (n < 2 || !(t.back() > t.front())) {
        message = "the time column does not rise";
        return false;
    }
    const double span = t.back() - t.front();
    rate = static_cast<double>(n - 1) / span;
    const double resolution = decimals >= 9 ? 0.0 : std::pow(10.0, -decimals);
    const double precision = rate * (resolution + 1e-9 * span) / span * 2.0;
    const double whole = std::round(rate);
    if (std::fabs(rate - whole) <= precision)
        rate = whole;
    // A step far from the usual one is a gap or a jump of the clock: said where it is.
    std::vector<double> steps;
    for (size_t i = 1; i < n && steps.size() < 1000; ++i)
        steps.push_back(t[i] - t[i - 1]);
    std::nth_element(steps.begin(), steps.begin() + static_cast<ptrdiff_t>(steps.size() / 2),
                     steps.end());
    const double usual = steps[steps.size() / 2];
    for (size_t i = 1; i < n; ++i) {
        const double d = t[i] - t[i - 1];
        if (d < -resolution || d > 1.5 * usual + resolution) {
            message = "the time column is not even: from sample " +
                      withThousands(static_cast<int64_t>(i)) + " to " +
                      withThousands(static_cast<int64_t>(i) + 1) + " it goes from " +
                      shortNumber(t[i - 1]) + " to " + shortNumber(t[i]) +
                      " s (samples missing, or the clock jumps); the reader takes evenly " +
                      "sampled recordings";
            return false;
        }
    }
    // Each time where even steps put it, within half a sample and the digits it is written with.
    const double tolerance = 0.5 / rate + resolution;
    for (size_t i = 0; i < n; ++i) {
        const double expected = t.front() + static_cast<double>(i) / rate;
        if (std::fabs(t[i] - expected) > tolerance) {
            message = "the time column is not even: sample " +
                      withThousands(static_cast<int64_t>(i) + 1) + " is at " + shortNumber(t[i]) +
                      " s where even steps give " + shortNumber(std::round(expected * 1e6) / 1e6) +
                      " s (the rate changes); the reader takes evenly sampled recordings";
            return false;
        }
    }
    return true;
}

struct HeaderFacts
{
    std::optional<double> rate;
    bool rateConflict = false;
    std::optional<ForceUnit> unit;
};

HeaderFacts headerFacts(const std::vector<WindowLine>& window, const Header& header)
{
    HeaderFacts f;
    for (size_t k : header.infoLines) {
        if (const auto r = headerRate(window[k].text)) {
            if (f.rate && std::fabs(*f.rate - *r) > 1e-9 * *r)
                f.rateConflict = true;
            f.rate = r;
        }
        if (const auto u = headerUnit(window[k].text))
            f.unit = u;
    }
    return f;
}

// Sets the rate, start, unit and values of a trial read; false (with message) where they do not
// hold together.
bool finishTrial(TrialState& s, const ExportOptions& options, const HeaderFacts& facts,
                 const ExportMapping* kept, ExportTrial& out, std::vector<std::string>& notes,
                 std::string& message)
{
    const std::string who = s.plan.trials > 1 ? "trial " + std::to_string(s.plan.trial) + ": " : "";
    if (s.plates.empty() || s.plates[0].size() < 2) {
        message = who + "fewer than two samples";
        return false;
    }
    ExportMapping& m = out.mapping;
    m.trial = s.plan.trial;
    m.trials = s.plan.trials;
    m.timeColumn = s.plan.timeColumn;
    m.timeInMs = s.plan.timeInMs;
    m.timeName = s.plan.timeName;
    m.plates = s.plan.plates;

    std::optional<double> timeRate;
    if (s.plan.timeColumn > 0) {
        double r = 0.0;
        // Milliseconds written with d decimals resolve d + 3 decimals of a second.
        const int decimals = std::min(9, s.timeDecimals + (s.plan.timeInMs ? 3 : 0));
        if (!rateFromTimes(s.times, decimals, r, message)) {
            message = who + message;
            return false;
        }
        timeRate = r;
    }
    if (kept != nullptr) {
        m.rateSource = kept->rateSource;
        m.rateHz = kept->rateHz;
        if (kept->rateSource == RateSource::TimeColumn &&
            (!timeRate || std::fabs(*timeRate - kept->rateHz) > 1e-6 * kept->rateHz)) {
            message = "the file's time column no longer gives the rate of its mapping";
            return false;
        }
    } else if (timeRate) {
        // The time column is what was measured: the header must agree with it, and --rate is
        // for the files that have none.
        if (facts.rate && std::fabs(*facts.rate - *timeRate) > 0.01 * *timeRate) {
            message = who + "the header says " + hertz(*facts.rate) +
                      " and the time column gives " + hertz(*timeRate) +
                      "; the file contradicts itself: correct the header or the time column";
            return false;
        }
        if (options.rateHz && std::fabs(*timeRate - *options.rateHz) > 0.01 * *timeRate)
            notes.push_back(who + "the time column gives " + hertz(*timeRate) + "; --rate " +
                            hertz(*options.rateHz) + " is for files without one");
        m.rateHz = *timeRate;
        m.rateSource = RateSource::TimeColumn;
    } else if (options.rateHz) {
        m.rateHz = *options.rateHz;
        m.rateSource = RateSource::Option;
        if (facts.rate && std::fabs(*facts.rate - m.rateHz) > 0.01 * m.rateHz)
            notes.push_back(who + "the header says " + hertz(*facts.rate) + "; --rate " +
                            hertz(m.rateHz) + " used");
    } else if (facts.rate && !facts.rateConflict) {
        m.rateHz = *facts.rate;
        m.rateSource = RateSource::Header;
    } else {
        message =
            who +
            (facts.rateConflict       ? "the header states two rates"
             : s.plan.indexColumn > 0 ? "column " + std::to_string(s.plan.indexColumn) +
                                            " counts the samples but no column gives their time"
                                      : "no column gives the time") +
            ", so the rate is not known; give --rate HZ";
        return false;
    }
    if (!validRate(m.rateHz)) {
        message = who + "a rate of " + hertz(m.rateHz) + " (" + rateSourceWord(m.rateSource) +
                  "); the analyses take 100 to 10,000 Hz";
        return false;
    }

    if (kept != nullptr) {
        m.unit = kept->unit;
        m.unitSource = kept->unitSource;
    } else if (options.unit) {
        m.unit = *options.unit;
        m.unitSource = UnitSource::Option;
    } else if (s.plan.unit) {
        m.unit = *s.plan.unit;
        m.unitSource = UnitSource::Names;
    } else if (facts.unit) {
        m.unit = *facts.unit;
        m.unitSource = UnitSource::Header;
    } else {
        m.unit = ForceUnit::Newton;
        m.unitSource = UnitSource::Assumed;
    }

    const double scale = newtonsPer(m.unit);
    if (scale != 1.0)
        for (auto& plate : s.plates)
            for (double& v : plate)
                v *= scale;
    const Timebase timebase(m.rateHz);
    if (s.plates.size() == 2) {
        out.trace = twoPlateTrace(timebase, std::move(s.plates[0]), std::move(s.plates[1]));
    } else {
        out.trace.timebase = timebase;
        out.trace.total = std::move(s.plates[0]);
    }
    out.trace.firstSampleMs = !s.times.empty() ? s.times.front() * 1000.0
                                               : timebase.ms(static_cast<double>(s.leadingRows));
    return true;
}

// ---- Sources ---------------------------------------------------------------------------------

class FileSource : public ByteSource
{
  public:
    explicit FileSource(int fd) : fd_(fd) {}
    ~FileSource() override { ::close(fd_); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    ptrdiff_t read(char* buffer, size_t capacity) override
    {
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, capacity);
            if (n < 0 && errno == EINTR)
                continue;
            return n;
        }
    }

  private:
    int fd_;
};

// ".csv" of "a/B.CSV"; empty without an extension.
std::string lowerExtension(std::string_view path)
{
    const size_t dot = path.find_last_of('.');
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos)
        return {};
    std::string ext(path.substr(dot));
    for (char& c : ext)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return ext;
}

// The first bytes of a regular file, opened without blocking; false for anything else.
bool headOfRegularFile(const std::string& path, size_t bytes, std::string& head)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    FileSource source(fd);
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    head.assign(bytes, '\0');
    const ptrdiff_t n = ::pread(fd, head.data(), head.size(), 0);
    head.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return n >= 0;
}

ExportReading refused(std::string message)
{
    ExportReading r;
    r.message = std::move(message);
    return r;
}

std::string lineFailure(const LineReader& lines)
{
    return lines.failed() == LineReader::Failure::ReadError
               ? std::string("the file cannot be read: ") + std::strerror(errno)
               : "line " + withThousands(lines.lineNumber() + 1) +
                     " is longer than 1 MiB; the reader takes lines of up to that (10,000 " +
                     "columns of 100 characters)";
}

ExportReading readLines(LineReader& lines, const ExportOptions& options, const ExportMapping* kept)
{
    ExportReading reading;
    std::vector<WindowLine> window;
    size_t bytes = 0;
    std::string_view line;
    bool more = true;
    if (kept != nullptr) {
        // The layout is the mapping's: only the lines before its rows are passed over.
        while (lines.lineNumber() + 1 < kept->firstRow && (more = lines.next(line)))
            ;
    } else {
        while (window.size() < kSniffLines && bytes < kSniffBytes && (more = lines.next(line))) {
            window.push_back({lines.lineNumber(), std::string(line)});
            bytes += line.size();
        }
    }
    if (lines.failed() != LineReader::Failure::None)
        return refused(lineFailure(lines));
    for (const WindowLine& w : window) {
        if (w.text.find('\0') != std::string::npos)
            return refused("not a text file (a binary format such as C3D, or UTF-16 text); "
                           "export the force columns as text or CSV");
    }

    std::vector<TrialState> states;
    HeaderFacts facts;
    char separator = ',', decimal = '.';
    int64_t firstRow = 1;
    size_t windowFrom = 0;
    if (kept != nullptr) {
        separator = kept->separator;
        decimal = kept->decimal;
        firstRow = kept->firstRow;
        TrialState s;
        s.plan.trial = kept->trial;
        s.plan.trials = kept->trials;
        s.plan.timeColumn = kept->timeColumn;
        s.plan.timeInMs = kept->timeInMs;
        s.plan.timeName = kept->timeName;
        s.plan.plates = kept->plates;
        states.push_back(std::move(s));
    } else {
        if (window.empty())
            return refused("the file is empty");
        const auto layout = findLayout(window);
        if (!layout)
            return refused("no rows of numbers in the first " +
                           withThousands(static_cast<int64_t>(window.size())) + " lines");
        separator = layout->separator;
        decimal = layout->decimal;
        windowFrom = layout->firstRow;
        firstRow = window[layout->firstRow].number;
        const Header header = readHeader(window, *layout);
        facts = headerFacts(window, header);
        std::vector<ColumnMeaning> meanings;
        meanings.reserve(layout->width);
        for (const HeaderColumn& c : header.columns)
            meanings.push_back(columnMeaning(c));
        const ColumnPlan plan =
            planColumns(meanings, probeColumns(window, *layout), header.present, options);
        reading.columns = plan.columns;
        reading.notes = plan.notes;
        if (!plan.ok) {
            reading.message = plan.message;
            return reading;
        }
        for (const PlannedTrial& t : plan.trials) {
            for (const ExportChannel& ch : t.plates)
                if (ch.columns.size() > kMaxChannelColumns)
                    return refused("more than " + std::to_string(kMaxChannelColumns) +
                                   " columns add up to one plate");
            TrialState s;
            s.plan = t;
            states.push_back(std::move(s));
        }
    }

    RowReader rows(separator, decimal, states);
    std::string message;
    for (size_t i = windowFrom; i < window.size(); ++i)
        if (!rows.row(window[i].text, window[i].number, reading.skips, message))
            return refused(message);
    window.clear();
    while (more && lines.next(line)) {
        if (!rows.row(line, lines.lineNumber(), reading.skips, message))
            return refused(message);
    }
    if (lines.failed() != LineReader::Failure::None)
        return refused(lineFailure(lines));

    for (TrialState& s : states) {
        ExportTrial trial;
        trial.mapping.separator = separator;
        trial.mapping.decimal = decimal;
        trial.mapping.firstRow = firstRow;
        if (!finishTrial(s, options, facts, kept, trial, reading.notes, message)) {
            reading.message =
                reading.columns.empty() ? message : message + "; " + columnsFound(reading.columns);
            reading.trials.clear();
            return reading;
        }
        reading.trials.push_back(std::move(trial));
    }
    reading.ok = true;
    return reading;
}

// ---- The mapping's text ----------------------------------------------------------------------

std::string channelText(const ExportChannel& ch)
{
    std::string cols, names;
    for (size_t i = 0; i < ch.columns.size(); ++i)
        cols += (i ? "+" : "") + std::to_string(ch.columns[i]);
    // Every column's name or none, so that the text reads back to the same columns.
    if (ch.names.size() == ch.columns.size())
        for (size_t i = 0; i < ch.names.size(); ++i)
            names += (i ? " + " : "") + quotedName(ch.names[i]);
    return names.empty() ? cols : cols + " " + names;
}

// The items of a mapping's text: "; " apart, quotes kept whole.
std::vector<std::string_view> itemsOf(std::string_view text)
{
    std::vector<std::string_view> items;
    size_t start = 0;
    bool quoted = false;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] == '"')
            quoted = !quoted;
        if (i == text.size() || (!quoted && text[i] == ';')) {
            std::string_view item = text.substr(start, i - start);
            while (!item.empty() && item.front() == ' ')
                item.remove_prefix(1);
            while (!item.empty() && item.back() == ' ')
                item.remove_suffix(1);
            if (!item.empty())
                items.push_back(item);
            start = i + 1;
        }
    }
    return items;
}

std::optional<int> wholeNumber(std::string_view s)
{
    int n = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (ec != std::errc() || end != s.data() + s.size() || n < 0)
        return std::nullopt;
    return n;
}

// "2+3 "A" + "B"": the columns and their names.
std::optional<ExportChannel> channelFromText(std::string_view v)
{
    ExportChannel ch;
    const size_t space = v.find(' ');
    std::string_view cols = v.substr(0, space);
    while (!cols.empty()) {
        const size_t plus = cols.find('+');
        const auto n = wholeNumber(cols.substr(0, plus));
        if (!n || *n < 1)
            return std::nullopt;
        ch.columns.push_back(*n);
        cols = plus == std::string_view::npos ? std::string_view() : cols.substr(plus + 1);
    }
    if (ch.columns.empty() || ch.columns.size() > kMaxChannelColumns)
        return std::nullopt;
    if (space != std::string_view::npos) {
        std::string_view rest = v.substr(space + 1);
        while (!rest.empty()) {
            while (!rest.empty() && (rest.front() == ' ' || rest.front() == '+'))
                rest.remove_prefix(1);
            if (rest.empty())
                break;
            if (rest.front() != '"')
                return std::nullopt;
            std::string name;
            size_t i = 1;
            for (; i < rest.size(); ++i) {
                if (rest[i] == '"' && i + 1 < rest.size() && rest[i + 1] == '"') {
                    name += '"';
                    ++i;
                } else if (rest[i] == '"') {
                    break;
                } else {
                    name += rest[i];
                }
            }
            if (i >= rest.size())
                return std::nullopt;
            ch.names.push_back(name);
            rest.remove_prefix(i + 1);
        }
        if (ch.names.size() != ch.columns.size())
            return std::nullopt;
    }
    return ch;
}

} // namespace

const char* forceUnitName(ForceUnit unit)
{
    switch (unit) {
    case ForceUnit::Kilonewton:
        return "kN";
    case ForceUnit::KilogramForce:
        return "kgf";
    case ForceUnit::PoundForce:
        return "lbf";
    case ForceUnit::Newton:
        break;
    }
    return "N";
}

std::optional<ForceUnit> forceUnitFromName(std::string_view name)
{
    std::string w(name);
    for (char& c : w)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (w == "n" || w == "newton" || w == "newtons")
        return ForceUnit::Newton;
    if (w == "kn" || w == "kilonewton")
        return ForceUnit::Kilonewton;
    if (w == "kgf" || w == "kg" || w == "kp")
        return ForceUnit::KilogramForce;
    if (w == "lbf" || w == "lb" || w == "lbs")
        return ForceUnit::PoundForce;
    return std::nullopt;
}

double newtonsPer(ForceUnit unit)
{
    switch (unit) {
    case ForceUnit::Kilonewton:
        return 1000.0;
    case ForceUnit::KilogramForce:
        return 9.80665;
    case ForceUnit::PoundForce:
        return 4.4482216152605;
    case ForceUnit::Newton:
        break;
    }
    return 1.0;
}

std::optional<std::vector<ColumnChoice>> platesFromText(std::string_view text, std::string& message)
{
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos ||
        comma == 0 || comma + 1 == text.size()) {
        message = "--plates takes two columns, A,B (numbers, or names without a comma)";
        return std::nullopt;
    }
    return std::vector<ColumnChoice>{std::string(text.substr(0, comma)),
                                     std::string(text.substr(comma + 1))};
}

std::vector<std::string> mappingItems(const ExportMapping& m)
{
    std::vector<std::string> items;
    auto item = [&](std::string text) { items.push_back(std::move(text)); };
    if (m.timeColumn > 0)
        item("time=" + std::to_string(m.timeColumn) + (m.timeInMs ? " ms" : " s") +
             (m.timeName.empty() ? "" : " " + quotedName(m.timeName)));
    if (m.plates.size() == 1) {
        item("force=" + channelText(m.plates[0]));
    } else {
        for (size_t p = 0; p < m.plates.size(); ++p)
            item((p == 0 ? "left=" : "right=") + channelText(m.plates[p]));
    }
    item(std::string("unit=") + forceUnitName(m.unit) + " (" + unitSourceWord(m.unitSource) + ")");
    item("rate=" + shortNumber(m.rateHz) + " Hz (" + rateSourceWord(m.rateSource) + ")");
    item("trial=" + std::to_string(m.trial) + "/" + std::to_string(m.trials));
    item("rows=" + std::to_string(m.firstRow));
    item(std::string("sep=") + separatorWord(m.separator));
    item(std::string("decimal=") + (m.decimal == ',' ? "comma" : "point"));
    return items;
}

std::string mappingText(const ExportMapping& m)
{
    std::string s;
    for (const std::string& item : mappingItems(m))
        s += (s.empty() ? "" : "; ") + item;
    return s;
}

std::optional<ExportMapping> mappingFromText(std::string_view text, std::string& message)
{
    ExportMapping m;
    m.plates.clear();
    bool haveRate = false, haveUnit = false, haveRows = false, haveSep = false;
    std::optional<ExportChannel> force, left, right;
    auto bad = [&](std::string_view item) {
        message = "not a mapping of the export reader: \"" + std::string(item.substr(0, 80)) + "\"";
        return std::nullopt;
    };
    for (std::string_view item : itemsOf(text)) {
        const size_t eq = item.find('=');
        if (eq == std::string_view::npos)
            return bad(item);
        const std::string_view key = item.substr(0, eq);
        const std::string_view v = item.substr(eq + 1);
        if (key == "time") {
            const size_t space = v.find(' ');
            const auto n = wholeNumber(v.substr(0, space));
            if (!n || *n < 1 || space == std::string_view::npos)
                return bad(item);
            std::string_view rest = v.substr(space + 1);
            const size_t unitEnd = rest.find(' ');
            const std::string_view unit = rest.substr(0, unitEnd);
            if (unit != "s" && unit != "ms")
                return bad(item);
            m.timeColumn = *n;
            m.timeInMs = unit == "ms";
            if (unitEnd != std::string_view::npos) {
                const auto named = channelFromText("1 " + std::string(rest.substr(unitEnd + 1)));
                if (!named || named->names.size() != 1)
                    return bad(item);
                m.timeName = named->names[0];
            }
        } else if (key == "force" || key == "left" || key == "right") {
            auto ch = channelFromText(v);
            if (!ch)
                return bad(item);
            (key == "force" ? force : key == "left" ? left : right) = std::move(ch);
        } else if (key == "unit") {
            const size_t space = v.find(' ');
            const auto unit = forceUnitFromName(v.substr(0, space));
            const std::string_view source =
                space == std::string_view::npos ? std::string_view() : v.substr(space + 1);
            if (!unit)
                return bad(item);
            m.unit = *unit;
            bool known = false;
            for (UnitSource u :
                 {UnitSource::Names, UnitSource::Header, UnitSource::Option, UnitSource::Assumed})
                if (source == "(" + std::string(unitSourceWord(u)) + ")") {
                    m.unitSource = u;
                    known = true;
                }
            if (!known)
                return bad(item);
            haveUnit = true;
        } else if (key == "rate") {
            const size_t space = v.find(' ');
            double rate = 0.0;
            const auto [end, ec] =
                std::from_chars(v.data(), v.data() + std::min(space, v.size()), rate);
            if (ec != std::errc() || end != v.data() + std::min(space, v.size()) ||
                !validRate(rate))
                return bad(item);
            bool known = false;
            for (RateSource r : {RateSource::TimeColumn, RateSource::Header, RateSource::Option})
                if (v.substr(std::min(space, v.size())) ==
                    " Hz (" + std::string(rateSourceWord(r)) + ")") {
                    m.rateSource = r;
                    known = true;
                }
            if (!known)
                return bad(item);
            m.rateHz = rate;
            haveRate = true;
        } else if (key == "trial") {
            const size_t slash = v.find('/');
            const auto a = wholeNumber(v.substr(0, slash));
            const auto b =
                slash == std::string_view::npos ? std::nullopt : wholeNumber(v.substr(slash + 1));
            if (!a || !b || *a < 1 || *a > *b)
                return bad(item);
            m.trial = *a;
            m.trials = *b;
        } else if (key == "rows") {
            const auto n = wholeNumber(v);
            if (!n || *n < 1)
                return bad(item);
            m.firstRow = *n;
            haveRows = true;
        } else if (key == "sep") {
            if (v == "tab")
                m.separator = '\t';
            else if (v == "semicolon")
                m.separator = ';';
            else if (v == "comma")
                m.separator = ',';
            else if (v == "blank")
                m.separator = ' ';
            else
                return bad(item);
            haveSep = true;
        } else if (key == "decimal") {
            if (v != "point" && v != "comma")
                return bad(item);
            m.decimal = v == "comma" ? ',' : '.';
        } else {
            return bad(item);
        }
    }
    if (force && !left && !right)
        m.plates = {*force};
    else if (!force && left && right)
        m.plates = {*left, *right};
    if (m.plates.empty() || !haveRate || !haveUnit || !haveRows || !haveSep) {
        message = "not a whole mapping of the export reader";
        return std::nullopt;
    }
    return m;
}

ExportReading readForceExport(std::string_view bytes, const ExportOptions& options,
                              const ExportMapping* mapping)
{
    if (bytes.size() >= 2 &&
        ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF')))
        return refused("UTF-16 text; save the export as UTF-8 or plain text");
    LineReader lines(bytes);
    return readLines(lines, options, mapping);
}

ExportReading readForceExportFile(const std::string& path, const ExportOptions& options,
                                  const ExportMapping* mapping)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return refused(std::string("cannot open the file: ") + std::strerror(errno));
    FileSource source(fd);
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
        return refused(std::string("cannot open the file: ") + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return refused(S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file");
    char head[2] = {};
    const ptrdiff_t n = ::pread(fd, head, sizeof head, 0);
    if (n == 2 &&
        ((head[0] == '\xFF' && head[1] == '\xFE') || (head[0] == '\xFE' && head[1] == '\xFF')))
        return refused("UTF-16 text; save the export as UTF-8 or plain text");
    LineReader lines(source);
    return readLines(lines, options, mapping);
}

bool isExportFile(const std::string& path)
{
    const std::string ext = lowerExtension(path);
    if (ext == ".t42" || ext == ".v42")
        return false;
    // A data file of the program under another name stays one.
    std::string head;
    return headOfRegularFile(path, 32, head) && !startsAsDataFile(head);
}

bool hasExportExtension(std::string_view path)
{
    const std::string ext = lowerExtension(path);
    return ext == ".txt" || ext == ".csv" || ext == ".tsv";
}

bool holdsRowsOfNumbers(const std::string& path)
{
    constexpr size_t kHeadBytes = 64 * 1024;
    std::string head;
    if (!headOfRegularFile(path, kHeadBytes, head) || head.empty())
        return false;
    // Whole lines only: the last one may be cut.
    if (head.size() == kHeadBytes)
        head.resize(head.find_last_of("\r\n") == std::string::npos ? 0 : head.find_last_of("\r\n"));
    if (head.find('\0') != std::string::npos)
        return false;
    LineReader lines(head);
    std::vector<WindowLine> window;
    std::string_view line;
    while (window.size() < kSniffLines && lines.next(line))
        window.push_back({lines.lineNumber(), std::string(line)});
    return findLayout(window).has_value();
}

std::vector<std::string> readingRemarks(const ExportReading& reading)
{
    std::vector<std::string> out;
    const ExportSkips& s = reading.skips;
    auto plural = [](int64_t n, const char* one, const char* many) {
        return withThousands(n) + " " + (n == 1 ? one : many);
    };
    if (s.blankLines > 0)
        out.push_back(plural(s.blankLines, "blank line", "blank lines") + " skipped");
    if (s.textLines > 0)
        out.push_back(plural(s.textLines, "line", "lines") +
                      " that are not rows of numbers skipped (the first is line " +
                      withThousands(s.firstTextLine) + ")");
    if (s.rowsAfterEnd > 0)
        out.push_back(plural(s.rowsAfterEnd, "row", "rows") +
                      " after the recording's last sample skipped");
    if (s.raggedRows > 0)
        out.push_back(plural(s.raggedRows, "row has", "rows have") +
                      " more or fewer cells than the others (the first is line " +
                      withThousands(s.firstRaggedRow) + "); read where the columns used are there");
    for (const std::string& note : reading.notes)
        out.push_back(note);
    return out;
}
