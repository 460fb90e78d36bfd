// tensa42-cli metrics: the phase metrics and quality flags of many data files, one row each.

#include "cli/cli_command.h"
#include "cli/cli_util.h"
#include "core/analysis/force_analysis.h"
#include "core/analysis/jump_analysis.h"
#include "core/datafiles/data_file.h"
#include "core/datafiles/safe_file.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kName = "metrics";
constexpr size_t kProgressFiles = 20; // fewer files finish before a bar would be worth it

const char kHelp[] =
    "usage: tensa42-cli metrics FILE|FOLDER... [--kind force|power]\n"
    "                           [--jump countermovement|squat] [--threshold N]\n"
    "                           [--format table|csv|json] [-o OUT]\n\n"
    "Finds the phases of each test automatically and prints one row per file with every\n"
    "metric and its quality flags. Folders are searched, with their subfolders, for .t42 and\n"
    ".v42 files. A file that cannot be read gives a row with the reason; the others are still\n"
    "done, and the exit status is then 1.\n\n"
    "Power tests (jumps): quiet-standing body weight and its SD, onset (the force leaving body\n"
    "weight by more than 5 SD, back to where it left it), lowest point, take-off and landing\n"
    "(force below and back above a threshold from the empty plate's noise during the flight),\n"
    "jump height from the take-off velocity and from the flight time, flight time, time to\n"
    "take-off, RSI modified, countermovement depth, peak and mean propulsive force, peak power\n"
    "(per kg), braking and propulsive net impulse, mean braking RFD, peak landing force. The\n"
    "velocity is integrated from the net force over the body mass from the onset on.\n"
    "Indices are sample indices (ms) of the recording.\n\n"
    "Force tests: onset, peak force, time to peak, RFD over 0-50, 0-100 and 0-200 ms and\n"
    "impulse over 0-100 and 0-200 ms; in repetition mode one more row per repetition after the\n"
    "file's row, numbered in the 'repetition' column.\n\n"
    "Flags: unstable_weighing (SD over 1 % of body weight), weight_mismatch (weighing and\n"
    "start of the recording over 2 % apart), short_quiet_standing (under 1000 ms),\n"
    "no_flight, no_landing, short_flight (under 100 ms), long_flight (over 1000 ms),\n"
    "second_takeoff, clipped (12-bit maximum reached), squat_jump_countermovement.\n\n"
    "  --kind force|power   kind of every file; default by extension (.v42 power, else force)\n"
    "  --jump TYPE          countermovement (default) or squat\n"
    "  --threshold N        force in N below which the plate counts as empty while the flight\n"
    "                       is looked for (default 20)\n"
    "  --format FORMAT      table (default), csv (header row, RFC 4180) or json\n"
    "  -o OUT               write to OUT instead of standard output; an existing file is\n"
    "                       replaced once the new one is complete\n\n"
    "Values not found in a trial are empty in CSV, null in JSON and '-' in the table. A\n"
    "progress bar appears on standard error for many files when the output is not a terminal.\n";

enum class Format
{
    Table,
    Csv,
    Json
};

// One output row: a file, or one repetition of a force test.
struct Row
{
    std::string file;
    TestKind kind = TestKind::Force;
    std::string jump; // jump type of a power test
    int repetition = 0;
    std::vector<MetricRow> metrics;
    std::vector<QualityFlag> flags;
    std::string error;
    std::vector<Row> repetitions; // json nests them
};

std::string number(double value, int decimals)
{
    if (!std::isfinite(value))
        return {};
    char text[64];
    const auto [end, ec] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (ec != std::errc())
        return {};
    std::string s(text, end);
    // A value that rounds to zero is "0", never "-0.00".
    if (s.size() > 1 && s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos)
        s.erase(0, 1);
    return s;
}

bool hasDataExtension(const fs::path& path)
{
    std::string ext = path.extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".t42" || ext == ".v42";
}

// The files named, folders expanded (sorted). Paths that are neither give an error row.
void collectFiles(const std::vector<std::string>& args, std::vector<std::string>& files,
                  std::vector<Row>& missing)
{
    for (const std::string& arg : args) {
        std::error_code ec;
        if (fs::is_directory(arg, ec)) {
            std::vector<std::string> found;
            fs::recursive_directory_iterator it(arg, fs::directory_options::skip_permission_denied,
                                                ec);
            for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
                std::error_code typeError;
                if (it->is_regular_file(typeError) && hasDataExtension(it->path()))
                    found.push_back(it->path().string());
            }
            if (ec) {
                Row r;
                r.file = arg;
                r.error = "cannot search the folder: " + ec.message();
                missing.push_back(r);
            }
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else if (fs::exists(arg, ec)) {
            files.push_back(arg);
        } else {
            Row r;
            r.file = arg;
            r.error = "no such file or folder";
            missing.push_back(r);
        }
    }
}

Row analyze(const std::string& path, const std::optional<std::string>& kindOption,
            const JumpOptions& jump, TestRecord& test, SubjectInfo& subject)
{
    Row row;
    row.file = path;
    std::string message;
    if (!kindFromOption(kindOption, path, row.kind, message)) {
        row.error = message;
        return row;
    }
    const FileResult loaded = loadTestFile(path, row.kind, subject, test);
    if (!loaded.ok) {
        row.error = loaded.message;
        return row;
    }
    if (row.kind == TestKind::Power) {
        const JumpAnalysis a = analyzeJump(test, jump);
        row.jump = jump.type == JumpType::Squat ? "squat" : "countermovement";
        row.metrics = a.rows();
        row.flags = a.flags;
        return row;
    }
    const ForceAnalysis a = analyzeForceTest(test);
    row.metrics = a.whole.rows();
    row.flags = a.flags;
    for (size_t r = 0; r < a.repetitions.size(); ++r) {
        Row rep;
        rep.file = path;
        rep.kind = TestKind::Force;
        rep.repetition = static_cast<int>(r + 1);
        rep.metrics = a.repetitions[r].rows();
        row.repetitions.push_back(std::move(rep));
    }
    return row;
}

std::string flagNames(const Row& row)
{
    std::string s;
    for (const QualityFlag& f : row.flags)
        s += (s.empty() ? "" : " ") + std::string(QualityFlagName(f.kind));
    return s;
}

std::string flagReasons(const Row& row)
{
    std::string s;
    for (const QualityFlag& f : row.flags)
        s += (s.empty() ? "" : "; ") + f.reason;
    return s;
}

const char* kindName(TestKind kind)
{
    return kind == TestKind::Power ? "power" : "force";
}

// The columns: file and kind, the metrics of the kinds present in their own order, flags.
struct Columns
{
    std::vector<std::string> names;
    std::map<std::string, int> decimals;
};

Columns columnsOf(const std::vector<Row>& rows)
{
    Columns c;
    c.names = {"file", "kind"};
    bool power = false, force = false, repetitions = false;
    for (const Row& r : rows) {
        if (!r.error.empty())
            continue;
        (r.kind == TestKind::Power ? power : force) = true;
        repetitions = repetitions || !r.repetitions.empty();
    }
    auto add = [&](const std::vector<MetricRow>& metrics) {
        for (const MetricRow& m : metrics) {
            if (c.decimals.emplace(m.key, m.decimals).second)
                c.names.push_back(m.key);
        }
    };
    if (power) {
        c.names.push_back("jump");
        add(JumpAnalysis{}.rows());
    }
    if (force) {
        if (repetitions)
            c.names.push_back("repetition");
        add(ForceEffort{}.rows());
    }
    for (const char* name : {"flags", "flag_reasons", "error"})
        c.names.push_back(name);
    return c;
}

// The cells of a row by column name.
std::map<std::string, std::string> cellsOf(const Row& r, const Columns& c)
{
    std::map<std::string, std::string> cells;
    cells["file"] = r.file;
    if (r.error.empty())
        cells["kind"] = kindName(r.kind);
    cells["jump"] = r.jump;
    if (r.repetition > 0)
        cells["repetition"] = std::to_string(r.repetition);
    for (const MetricRow& m : r.metrics)
        cells[m.key] = number(m.value, c.decimals.at(m.key));
    cells["flags"] = flagNames(r);
    cells["flag_reasons"] = flagReasons(r);
    cells["error"] = r.error;
    return cells;
}

std::vector<const Row*> flatten(const std::vector<Row>& rows)
{
    std::vector<const Row*> out;
    for (const Row& r : rows) {
        out.push_back(&r);
        for (const Row& rep : r.repetitions)
            out.push_back(&rep);
    }
    return out;
}

std::string csvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char ch : text) {
        if (ch == '"')
            quoted += '"';
        quoted += ch;
    }
    return quoted + "\"";
}

std::string csvText(const std::vector<Row>& rows)
{
    const Columns c = columnsOf(rows);
    std::string out;
    for (size_t i = 0; i < c.names.size(); ++i)
        out += (i ? "," : "") + c.names[i];
    out += "\r\n";
    for (const Row* r : flatten(rows)) {
        auto cells = cellsOf(*r, c);
        for (size_t i = 0; i < c.names.size(); ++i)
            out += (i ? "," : "") + csvField(cells[c.names[i]]);
        out += "\r\n";
    }
    return out;
}

std::string tableText(const std::vector<Row>& rows)
{
    const Columns c = columnsOf(rows);
    // The reasons follow the table, one line each, so that the columns stay narrow.
    std::vector<std::string> names;
    for (const std::string& n : c.names)
        if (n != "flag_reasons" && n != "error")
            names.push_back(n);
    std::vector<std::vector<std::string>> grid;
    grid.push_back(names);
    for (const Row* r : flatten(rows)) {
        auto cells = cellsOf(*r, c);
        std::vector<std::string> line;
        for (const std::string& n : names) {
            const std::string& cell = cells[n];
            line.push_back(cell.empty() && n != "flags" && n != "file" ? "-" : cell);
        }
        if (!r->error.empty())
            line.back() = "unreadable";
        grid.push_back(line);
    }
    std::vector<size_t> width(names.size(), 0);
    for (const auto& line : grid)
        for (size_t i = 0; i < line.size(); ++i)
            width[i] = std::max(width[i], line[i].size());
    std::string out;
    for (const auto& line : grid) {
        std::string text;
        for (size_t i = 0; i < line.size(); ++i) {
            // Text columns to the left, numbers to the right.
            const bool left = names[i] == "file" || names[i] == "kind" || names[i] == "jump" ||
                              names[i] == "flags";
            const std::string pad(width[i] - line[i].size(), ' ');
            text += (i ? "  " : "") + (left ? line[i] + pad : pad + line[i]);
        }
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        out += text + "\n";
    }
    bool first = true;
    for (const Row& r : rows) {
        auto note = [&](const std::string& what, const std::string& reason) {
            out += (first ? "\n" : "") + r.file + ": " + what + ": " + reason + "\n";
            first = false;
        };
        if (!r.error.empty())
            note("error", r.error);
        for (const QualityFlag& f : r.flags)
            note(QualityFlagName(f.kind), f.reason);
    }
    return out;
}

std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char ch : text) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += static_cast<char>(ch);
        } else if (ch < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", ch);
            out += escaped;
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out + "\"";
}

void jsonMetrics(const Row& r, const Columns& c, std::string& out)
{
    for (const MetricRow& m : r.metrics) {
        const std::string value = number(m.value, c.decimals.at(m.key));
        out += ", " + jsonString(m.key) + ": " + (value.empty() ? "null" : value);
    }
}

std::string jsonText(const std::vector<Row>& rows)
{
    const Columns c = columnsOf(rows);
    std::string out = "[";
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        out += i ? ",\n " : "\n ";
        out += "{\"file\": " + jsonString(r.file);
        if (!r.error.empty()) {
            out += ", \"error\": " + jsonString(r.error) + "}";
            continue;
        }
        out += ", \"kind\": " + jsonString(kindName(r.kind));
        if (!r.jump.empty())
            out += ", \"jump\": " + jsonString(r.jump);
        jsonMetrics(r, c, out);
        out += ", \"flags\": [";
        for (size_t k = 0; k < r.flags.size(); ++k)
            out += (k ? ", " : "") + std::string("{\"name\": ") +
                   jsonString(QualityFlagName(r.flags[k].kind)) +
                   ", \"reason\": " + jsonString(r.flags[k].reason) + "}";
        out += "]";
        if (!r.repetitions.empty()) {
            out += ", \"repetitions\": [";
            for (size_t k = 0; k < r.repetitions.size(); ++k) {
                out += k ? ", " : "";
                out += "{\"repetition\": " + std::to_string(r.repetitions[k].repetition);
                jsonMetrics(r.repetitions[k], c, out);
                out += "}";
            }
            out += "]";
        }
        out += "}";
    }
    return out + (rows.empty() ? "]\n" : "\n]\n");
}

// A bar on standard error, redrawn at most every 100 ms. Destroying it clears the line.
class ProgressBar
{
  public:
    ProgressBar(bool shown, size_t total) : shown_(shown), total_(total) {}
    ~ProgressBar()
    {
        if (shown_ && drawn_)
            std::fputs("\r\033[K", stderr);
    }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void update(size_t done)
    {
        if (!shown_)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (drawn_ && done < total_ && now - last_ < std::chrono::milliseconds(100))
            return;
        last_ = now;
        drawn_ = true;
        constexpr size_t kWidth = 40;
        const size_t filled = total_ ? done * kWidth / total_ : kWidth;
        std::fprintf(stderr, "\r[%s%s] %zu/%zu files", std::string(filled, '#').c_str(),
                     std::string(kWidth - filled, ' ').c_str(), done, total_);
        std::fflush(stderr);
    }

  private:
    bool shown_;
    size_t total_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point last_;
};

int run(const std::vector<std::string>& args)
{
    CliArgs cli({"--kind", "--jump", "--threshold", "--format", "-o"}, {});
    if (const auto status = startCommand(
            cli, args,
            {kName, helpText(kHelp), 1, SIZE_MAX, "give at least one data file or folder"}))
        return *status;
    const auto kind = cli.value("--kind");
    if (kind && *kind != "force" && *kind != "power")
        return cliUsageError(kName, "--kind must be 'force' or 'power', not '" + *kind + "'");
    JumpOptions jump;
    if (const auto type = cli.value("--jump")) {
        if (*type == "squat")
            jump.type = JumpType::Squat;
        else if (*type != "countermovement")
            return cliUsageError(kName, "--jump must be 'countermovement' or 'squat', not '" +
                                            *type + "'");
    }
    std::optional<double> threshold;
    if (!cli.floatValue("--threshold", threshold))
        return cliUsageError(kName, cli.error());
    if (threshold) {
        if (!(*threshold > 0.0 && *threshold <= 1000.0))
            return cliUsageError(kName, "--threshold must be a force above 0 and up to 1000 N");
        jump.takeoffThreshold = *threshold;
    }
    Format format = Format::Table;
    if (const auto f = cli.value("--format")) {
        if (*f == "csv")
            format = Format::Csv;
        else if (*f == "json")
            format = Format::Json;
        else if (*f != "table")
            return cliUsageError(kName,
                                 "--format must be 'table', 'csv' or 'json', not '" + *f + "'");
    }
    const auto out = cli.value("-o");

    std::vector<std::string> files;
    std::vector<Row> rows;
    collectFiles(cli.positional(), files, rows);
    if (files.empty() && rows.empty())
        return cliFailure(kName, "no .t42 or .v42 files found");

    // One record for all files: it is large.
    auto test = std::make_unique<TestRecord>();
    SubjectInfo subject;
    const bool toTerminal = !out && ::isatty(STDOUT_FILENO) != 0;
    ProgressBar progress(files.size() >= kProgressFiles && !toTerminal &&
                             ::isatty(STDERR_FILENO) != 0,
                         files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        progress.update(i);
        rows.push_back(analyze(files[i], kind, jump, *test, subject));
    }
    progress.update(files.size());

    const std::string text = format == Format::Csv    ? csvText(rows)
                             : format == Format::Json ? jsonText(rows)
                                                      : tableText(rows);
    if (out) {
        if (!writeFileAtomically(*out, text))
            return cliFailure(kName, "cannot write " + *out);
    } else if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
               std::fflush(stdout) != 0) {
        return cliFailure(kName, "cannot write the output");
    }
    const auto failed =
        std::count_if(rows.begin(), rows.end(), [](const Row& r) { return !r.error.empty(); });
    if (failed > 0) {
        std::fprintf(stderr, "tensa42-cli %s: %ld of %zu files could not be read\n", kName,
                     static_cast<long>(failed), rows.size());
        return 1;
    }
    return 0;
}

const CliRegistrar registrar({kName, "phase metrics and quality flags of many files", &run});

} // namespace
