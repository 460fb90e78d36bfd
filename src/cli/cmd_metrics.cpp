// tensa42-cli metrics: the phase metrics and quality flags of many data files, one row each.

#include "cli/cli_command.h"
#include "cli/cli_database.h"
#include "cli/cli_export.h"
#include "cli/cli_util.h"
#include "core/analysis/test_analysis.h"
#include "core/datafiles/data_file.h"
#include "core/datafiles/force_export.h"
#include "core/datafiles/safe_file.h"
#include "store/analysis_settings.h"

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
    "                           [--rate HZ] [--column NAME|N] [--plates A,B]\n"
    "                           [--unit N|kN|kgf|lbf] [--trial N]\n"
    "                           [--test cmj|sj|drop|hops|isometric|force]\n"
    "                           [--jump countermovement|squat] [--threshold N]\n"
    "                           [--takeoff-threshold N] [--onset-sd K]\n"
    "                           [--jump-onset fitted|threshold|threshold-30ms]\n"
    "                           [--onset-rule sd|force|percent] [--onset-force N]\n"
    "                           [--onset-percent P] [--contact-limit MS]\n"
    "                           [--hop-contact-limit MS] [--squat-dip-percent P]\n"
    "                           [--format table|csv|json] [-o OUT]\n\n"
    "Finds the phases of each test automatically and prints one row per file with every\n"
    "metric, its quality flags and the method that made them (analysis version and settings).\n"
    "Folders are searched, with their subfolders, for .t42 and .v42 files and for exports of\n"
    "other plates (.txt, .csv and .tsv files that hold rows of numbers). A file that cannot\n"
    "be read gives a row with the reason; the others are still done, and the exit status is\n"
    "then 1.\n\n"
    "An export is analysed at its own rate, as a countermovement jump (a squat jump with\n"
    "--jump squat) unless --test names another test; a file of trials side by side gives a\n"
    "row for each, numbered in the 'trial' column. With an export among the files the rows\n"
    "also give rate_hz, plates (two: the force analysed is their sum) and source, the mapping\n"
    "the export was read with; the table shows the source and the lines skipped below it.\n\n"
    "Tests (--test; by default cmj for power files, and for force files isometric when the\n"
    "recording starts with at least 1 s of quiet weighing, else force, as in the program):\n"
    "  cmj, sj     countermovement and squat jumps (power tests): quiet-standing body weight\n"
    "              and its SD (after the step-on when the recording starts on the empty plate;\n"
    "              steady when its quietest second is), onset (by default the force leaving\n"
    "              body weight by 5 SD, at least 1 %, followed back to where it left the quiet\n"
    "              band and to the start of the departure that best fits the samples; see\n"
    "              --jump-onset), lowest point, take-off and landing (force below a threshold\n"
    "              from the empty plate's noise during the flight, and back above it for 20 ms,\n"
    "              so that the plate ringing is no landing), jump height from the take-off\n"
    "              velocity (integrated up to where the force reaches the empty plate's level,\n"
    "              never into the flight: a recording that ends in the flight keeps it) and\n"
    "              from the flight time, flight time, time to take-off, RSI modified,\n"
    "              countermovement depth, peak and mean propulsive force, peak power (per kg),\n"
    "              braking and propulsive net impulse, mean braking RFD, peak landing force;\n"
    "              for sj also countermovement_depth_cm when a dip before the push is flagged.\n"
    "              Several jumps in one recording (each after standing still): the file's row\n"
    "              is the highest, and one more row per jump, numbered in the 'attempt' column.\n"
    "  drop        drop jump (a timed force test that starts at the contact): contact and\n"
    "              flight time, height from flight time and from the take-off velocity, RSI\n"
    "              (height in m / contact in s), flight/contact ratio, touch-down velocity and\n"
    "              effective drop height, peak landing force and its time, body weight from the\n"
    "              quiet standing (1 s or more) after the final landing.\n"
    "  hops        repeated hops (a timed force test): one more row per hop, numbered in the\n"
    "              'hop' column, with contact and flight time, height and RSI; on the file's\n"
    "              row the number of hops, the mean RSI of the best five and which hops they\n"
    "              are, mean contact and flight time.\n"
    "  isometric   isometric pull or push (a timed force test that starts with 1 s or more of\n"
    "              quiet standing): body weight and SD, onset, peak force gross and net, time to\n"
    "              peak, force 50, 90, 100, 150, 200 and 250 ms after the onset, RFD over\n"
    "              0-50 ... 0-250 ms, impulse over 0-100, 0-200 and 0-300 ms (net of body\n"
    "              weight).\n"
    "  force       any force test: onset, peak force, time to peak, RFD over 0-50, 0-100 and\n"
    "              0-200 ms and impulse over 0-100 and 0-200 ms; in repetition mode one more\n"
    "              row per repetition, numbered in the 'repetition' column.\n"
    "Indices are sample indices of the recording (ms at the program's 1000 Hz); the *_at_ms\n"
    "columns give the same events in ms from its first sample, at any rate.\n\n"
    "Flags: unstable_weighing (SD over 1 % of body weight even in the quietest second),\n"
    "weight_mismatch (weighing and start of the recording over 2 % apart),\n"
    "short_quiet_standing (under 1000 ms), no_flight, no_landing, short_flight (under\n"
    "100 ms), long_flight (over 1000 ms: stepped off, no jump figures), second_takeoff (a\n"
    "take-off right after the landing, or several jumps), clipped (12-bit maximum reached),\n"
    "squat_jump_countermovement, long_contact (drop jump contact over the limit),\n"
    "double_contact, no_final_standing (then the flight-time figures only), hop_not_found,\n"
    "not_a_hop (contact over the hop limit), pull_countermovement (a dip below body weight\n"
    "- 5 SD before the pull), no_plateau (the force stays within 5 % of its peak for less\n"
    "than 250 ms). A number no human jump can have is left empty, and a flag says why:\n"
    "failed_weighing (nobody, or under 100 ms, stood still to be weighed: no figure that\n"
    "rests on the body weight), implausible_velocity (a take-off velocity below 0 or over\n"
    "5 m/s, a touch-down velocity upwards), implausible_height (over 150 cm).\n\n"
    "  --kind force|power   kind of every file; default by extension (.v42 power, else force)\n"
    "  --test TYPE          the analysis, as above: cmj and sj of power files (.v42 or --kind\n"
    "                       power), the others of force files, as the database has them\n"
    "  --jump TYPE          countermovement or squat: the jump of the power files (kept from\n"
    "                       before --test)\n"
    "  --format FORMAT      table (default), csv (header row, RFC 4180) or json\n"
    "  -o OUT               write to OUT instead of standard output; an existing file is\n"
    "                       replaced once the new one is complete\n\n"
    "Settings (each result carries the ones its analysis used, in the 'method' column):\n"
    "  --takeoff-threshold N  force below which the plate counts as empty while the flight\n"
    "                       is looked for, 1 to 1000 (default 20; --threshold is the same)\n"
    "  --onset-sd K         SD of the quiet standing that a movement's onset needs, 1 to 20\n"
    "                       (default 5)\n"
    "  --jump-onset RULE    where a jump's time to take-off and RSI modified count from:\n"
    "                       fitted (default, as above), threshold (the first sample beyond\n"
    "                       body weight -/+ K SD, at least 1 %) or threshold-30ms (30 ms\n"
    "                       before it, Owen et al. 2014); the heights do not change\n"
    "  --onset-rule RULE    isometric onset: sd (default: body weight + K SD, followed back),\n"
    "                       force (body weight + --onset-force N) or percent (body weight +\n"
    "                       --onset-percent % of it)\n"
    "  --onset-force N      1 to 1000 (default 20)\n"
    "  --onset-percent P    0.1 to 50 (default 2.5)\n"
    "  --contact-limit MS   drop jump contact above which long_contact is raised, 50 to 2000\n"
    "                       (default 250)\n"
    "  --hop-contact-limit MS  contact above which it is not a hop, 50 to 5000 (default 500)\n"
    "  --squat-dip-percent P  squat jumps: a dip deeper than P % of body weight is a\n"
    "                       countermovement, 0.1 to 50; default: the onset's SD limit\n\n"
    "Values not found in a trial are empty in CSV, null in JSON and '-' in the table. A\n"
    "progress bar appears on standard error for many files when the output is not a terminal.\n\n";

const std::string kFullHelp = std::string(kHelp) + kExportOptionsHelp;

// One output row: a file, or one repetition or hop of it.
struct Row
{
    std::string file;
    TestKind kind = TestKind::Force;
    TestType test = TestType::Force;
    std::string jump; // jump type of a jump
    const char* partName = nullptr;
    int part = 0; // number of the repetition or hop
    std::vector<MetricRow> metrics;
    std::vector<TextValue> texts;
    std::vector<QualityFlag> flags;
    AnalysisMethod method;
    std::string error;
    std::vector<Row> parts; // json nests them
    // Another plate's export: its rate, plates, the mapping it was read with, and which of
    // several trials side by side (0: the file holds one).
    bool isExport = false;
    double rateHz = kPlateRateHz;
    int plates = 1;
    std::string source;
    int trial = 0;
    std::vector<std::string> remarks;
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

// A file a folder search takes: the program's own, or a table of numbers with an export's
// extension (a note or a spreadsheet of results beside them is not a recording).
bool takenFromFolder(const fs::path& path)
{
    return hasDataExtension(path) ||
           (hasExportExtension(path.string()) && holdsRowsOfNumbers(path.string()));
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
                if (it->is_regular_file(typeError) && takenFromFolder(it->path()))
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

// The row of one analysis, with a row for each of its parts.
void fillRow(Row& row, AnalysisResult a)
{
    if (row.test == TestType::Countermovement || row.test == TestType::Squat)
        row.jump = row.test == TestType::Squat ? "squat" : "countermovement";
    row.metrics = std::move(a.values);
    row.texts = std::move(a.texts);
    row.flags = std::move(a.flags);
    row.method = a.method;
    for (size_t k = 0; k < a.parts.size(); ++k) {
        Row part;
        part.file = row.file;
        part.kind = row.kind;
        part.test = row.test;
        part.jump = row.jump;
        part.partName = a.partName;
        part.part = static_cast<int>(k + 1);
        part.metrics = std::move(a.parts[k]);
        part.method = a.method;
        part.isExport = row.isExport;
        part.rateHz = row.rateHz;
        part.plates = row.plates;
        part.trial = row.trial;
        row.parts.push_back(std::move(part));
    }
}

Row analyze(const std::string& path, const std::optional<std::string>& kindOption,
            std::optional<TestType> testType, const AnalysisOptions& options, TestRecord& test,
            SubjectInfo& subject)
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
    if (testType && !testTypeFitsKind(*testType, row.kind)) {
        row.error = std::string("--test ") + testTypeName(*testType) + " is the analysis of a " +
                    (row.kind == TestKind::Power ? "force" : "power") + " test (give --kind " +
                    (row.kind == TestKind::Power ? "force" : "power") + " to read the file so)";
        return row;
    }
    // What the program and the database give it: without --test a force file that starts with
    // a weighing gets the isometric figures.
    row.test = trialTestType(test, options, testType);
    fillRow(row, analyzeTest(test, row.test, options));
    return row;
}

// Every trial of an export at its own rate: a jump of the options' type unless --test says.
std::vector<Row> analyzeExport(const std::string& path, const ExportOptions& exportOptions,
                               std::optional<TestType> testType, const AnalysisOptions& options)
{
    const ExportReading reading = readForceExportFile(path, exportOptions);
    std::vector<Row> rows;
    if (!reading.ok) {
        Row row;
        row.file = path;
        row.isExport = true;
        row.error = reading.message;
        rows.push_back(std::move(row));
        return rows;
    }
    for (const ExportTrial& trial : reading.trials) {
        Row row;
        row.file = path;
        row.isExport = true;
        row.rateHz = trial.trace.rateHz();
        row.plates = trial.trace.twoPlates() ? 2 : 1;
        row.source = mappingText(trial.mapping);
        row.trial = trial.mapping.trials > 1 ? trial.mapping.trial : 0;
        row.test = trialTestType(trial.trace, std::nullopt, options, testType);
        fillRow(row, analyzeTest(trial.trace, row.test, options));
        rows.push_back(std::move(row));
    }
    rows.front().remarks = readingRemarks(reading);
    return rows;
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

const char* kindName(const Row& r)
{
    if (r.isExport)
        return "export";
    return r.kind == TestKind::Power ? "power" : "force";
}

// The columns: file, kind and test (with an export among the files: the trial, the rate and the
// plates), the metrics of the tests present in a fixed order of the tests, the method (and the
// source an export was read with), the flags.
struct Columns
{
    std::vector<std::string> names;
    std::map<std::string, int> decimals;
};

Columns columnsOf(const std::vector<Row>& rows)
{
    Columns c;
    c.names = {"file", "kind", "test"};
    const bool exports =
        std::any_of(rows.begin(), rows.end(), [](const Row& r) { return r.isExport; });
    if (std::any_of(rows.begin(), rows.end(), [](const Row& r) { return r.trial > 0; }))
        c.names.push_back("trial");
    if (exports) {
        c.names.push_back("rate_hz");
        c.names.push_back("plates");
    }
    std::vector<bool> present(6, false);
    bool jumps = false, attempts = false, repetitions = false, hops = false;
    for (const Row& r : rows) {
        if (!r.error.empty())
            continue;
        present[static_cast<size_t>(r.test)] = true;
        jumps = jumps || !r.jump.empty();
        attempts = attempts || (!r.parts.empty() && !r.jump.empty());
        repetitions = repetitions || (!r.parts.empty() && r.test == TestType::Force);
        hops = hops || (!r.parts.empty() && r.test == TestType::Hops);
    }
    if (jumps)
        c.names.push_back("jump");
    if (attempts)
        c.names.push_back("attempt");
    if (repetitions)
        c.names.push_back("repetition");
    if (hops)
        c.names.push_back("hop");
    auto add = [&](const std::vector<MetricRow>& metrics) {
        for (const MetricRow& m : metrics) {
            if (c.decimals.emplace(m.key, m.decimals).second)
                c.names.push_back(m.key);
        }
    };
    for (TestType t : {TestType::Countermovement, TestType::Squat, TestType::Drop, TestType::Hops,
                       TestType::Isometric, TestType::Force}) {
        if (!present[static_cast<size_t>(t)])
            continue;
        add(trialColumns(t));
        for (const char* text : textColumns(t))
            if (c.decimals.emplace(text, 0).second)
                c.names.push_back(text);
        add(partColumns(t));
    }
    for (const char* name :
         {"analysis_version", "method", "source", "flags", "flag_reasons", "error"})
        if (exports || std::string(name) != "source")
            c.names.push_back(name);
    return c;
}

// The cells of a row by column name.
std::map<std::string, std::string> cellsOf(const Row& r, const Columns& c)
{
    std::map<std::string, std::string> cells;
    cells["file"] = r.file;
    if (r.error.empty()) {
        cells["kind"] = kindName(r);
        cells["test"] = testTypeName(r.test);
        cells["analysis_version"] = std::to_string(r.method.version);
        cells["method"] = r.method.settingsText();
        cells["rate_hz"] = formatG9(r.rateHz);
        cells["plates"] = std::to_string(r.plates);
        cells["source"] = r.source;
    }
    if (r.trial > 0)
        cells["trial"] = std::to_string(r.trial);
    cells["jump"] = r.jump;
    if (r.part > 0 && r.partName)
        cells[r.partName] = std::to_string(r.part);
    for (const MetricRow& m : r.metrics)
        cells[m.key] = number(m.value, c.decimals.at(m.key));
    for (const TextValue& t : r.texts)
        cells[t.key] = t.value;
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
        for (const Row& part : r.parts)
            out.push_back(&part);
    }
    return out;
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
            out += (i ? "," : "") + csvCell(cells[c.names[i]]);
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
        if (n != "flag_reasons" && n != "error" && n != "method" && n != "source")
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
            const bool left = names[i] == "file" || names[i] == "kind" || names[i] == "test" ||
                              names[i] == "jump" || names[i] == "flags" ||
                              names[i] == "rsi_best5_hops";
            const std::string pad(width[i] - line[i].size(), ' ');
            text += (i ? "  " : "") + (left ? line[i] + pad : pad + line[i]);
        }
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        out += text + "\n";
    }
    bool first = true;
    for (const Row& r : rows) {
        const std::string label = r.trial > 0 ? r.file + " #" + std::to_string(r.trial) : r.file;
        auto note = [&](const std::string& what, const std::string& reason) {
            out += (first ? "\n" : "") + label + ": " + what + ": " + reason + "\n";
            first = false;
        };
        if (!r.error.empty())
            note("error", r.error);
        if (!r.source.empty())
            note("source", r.source);
        for (const std::string& remark : r.remarks)
            note("read", remark);
        for (const QualityFlag& f : r.flags)
            note(QualityFlagName(f.kind), f.reason);
    }
    // Each method once: the tests and settings the rows were made with.
    std::vector<std::string> methods;
    for (const Row& r : rows) {
        if (!r.error.empty())
            continue;
        const std::string line = std::string("method of ") + testTypeName(r.test) +
                                 " (analysis version " + std::to_string(r.method.version) +
                                 "): " + r.method.settingsText() + "; " + r.method.description;
        if (std::find(methods.begin(), methods.end(), line) == methods.end())
            methods.push_back(line);
    }
    for (size_t i = 0; i < methods.size(); ++i)
        out += (i == 0 ? "\n" : "") + methods[i] + "\n";
    return out;
}

void jsonMetrics(const Row& r, const Columns& c, JsonWriter& json)
{
    for (const MetricRow& m : r.metrics)
        json.key(m.key).number(number(m.value, c.decimals.at(m.key)));
}

std::string jsonText(const std::vector<Row>& rows)
{
    const Columns c = columnsOf(rows);
    JsonWriter json;
    json.beginArray();
    for (const Row& r : rows) {
        json.beginObject().key("file").string(r.file);
        if (!r.error.empty()) {
            json.key("error").string(r.error).end();
            continue;
        }
        json.key("kind").string(kindName(r)).key("test").string(testTypeName(r.test));
        if (r.trial > 0)
            json.key("trial").integer(r.trial);
        if (r.isExport)
            json.key("rate_hz")
                .number(formatG9(r.rateHz))
                .key("plates")
                .integer(r.plates)
                .key("source")
                .string(r.source);
        if (!r.jump.empty())
            json.key("jump").string(r.jump);
        jsonMetrics(r, c, json);
        for (const TextValue& t : r.texts)
            json.key(t.key).string(t.value);
        json.key("analysis_version")
            .integer(r.method.version)
            .key("method")
            .beginObject()
            .key("settings")
            .beginObject();
        for (const MethodSetting& m : r.method.settings) {
            double value = 0.0;
            const auto [end, ec] =
                std::from_chars(m.value.data(), m.value.data() + m.value.size(), value);
            json.key(m.key);
            if (ec == std::errc() && end == m.value.data() + m.value.size())
                json.number(m.value);
            else
                json.string(m.value);
        }
        json.end().key("description").string(r.method.description).end();
        json.key("flags").beginArray();
        for (const QualityFlag& f : r.flags)
            json.beginObject()
                .key("name")
                .string(QualityFlagName(f.kind))
                .key("reason")
                .string(f.reason)
                .end();
        json.end();
        if (!r.parts.empty()) {
            const std::string name = r.parts[0].partName;
            json.key(name + "s").beginArray();
            for (const Row& part : r.parts) {
                json.beginObject().key(name).integer(part.part);
                jsonMetrics(part, c, json);
                json.end();
            }
            json.end();
        }
        json.end();
    }
    return json.end().text();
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
    CliArgs cli(
        withExportOptions({"--kind", "--jump", "--test", "--threshold", "--takeoff-threshold",
                           "--onset-sd", "--jump-onset", "--onset-rule", "--onset-force",
                           "--onset-percent", "--contact-limit", "--hop-contact-limit",
                           "--squat-dip-percent", "--format", "-o"}),
        {});
    if (const auto status = startCommand(cli, args,
                                         {kName, helpText(kFullHelp.c_str()), 1, SIZE_MAX,
                                          "give at least one data file or folder"}))
        return *status;
    ExportOptions exportOptions;
    std::string exportMessage;
    if (!exportOptionsFrom(cli, exportOptions, exportMessage))
        return cliUsageError(kName, exportMessage);
    const auto kind = cli.value("--kind");
    if (kind && *kind != "force" && *kind != "power")
        return cliUsageError(kName, "--kind must be 'force' or 'power', not '" + *kind + "'");
    AnalysisOptions options;
    std::optional<TestType> testType;
    if (const auto type = cli.value("--jump")) {
        if (*type == "squat")
            options.type = JumpType::Squat;
        else if (*type != "countermovement")
            return cliUsageError(kName, "--jump must be 'countermovement' or 'squat', not '" +
                                            *type + "'");
    }
    if (const auto type = cli.value("--test")) {
        const auto parsed = testTypeFromName(*type);
        if (!parsed)
            return cliUsageError(kName, "--test must be 'cmj', 'sj', 'drop', 'hops', "
                                        "'isometric' or 'force', not '" +
                                            *type + "'");
        const bool jumpTest = *parsed == TestType::Countermovement || *parsed == TestType::Squat;
        if (cli.value("--jump") &&
            (!jumpTest || (*parsed == TestType::Squat) != (options.type == JumpType::Squat)))
            return cliUsageError(kName, "--jump and --test ask for different tests");
        testType = parsed;
    }
    // A number option within its range; false after a usage error.
    struct Range
    {
        const char* name;
        double low, high;
        double* target;
        bool lowOpen;
    };
    // The ranges of the program's analysis settings (the older --threshold apart).
    std::vector<Range> ranges = {{"--threshold", 0.0, 1000.0, &options.takeoffThreshold, true}};
    for (const AnalysisSettingRange& r : analysisSettingRanges())
        ranges.push_back({r.option, r.low, r.high, &(options.*r.field), false});
    for (const Range& range : ranges) {
        std::optional<double> value;
        if (!cli.floatValue(range.name, value))
            return cliUsageError(kName, cli.error());
        if (!value)
            continue;
        const bool aboveLow = range.lowOpen ? *value > range.low : *value >= range.low;
        if (!(aboveLow && *value <= range.high))
            return cliUsageError(kName, std::string(range.name) + " must be " +
                                            (range.lowOpen ? "above " : "from ") +
                                            number(range.low, range.low < 1.0 ? 1 : 0) +
                                            (range.lowOpen ? " and up to " : " to ") +
                                            number(range.high, 0));
        *range.target = *value;
    }
    if (const auto rule = cli.value("--jump-onset")) {
        const auto known = jumpOnsetRuleFromName(*rule);
        if (!known)
            return cliUsageError(kName, "--jump-onset must be 'fitted', 'threshold' or "
                                        "'threshold-30ms', not '" +
                                            *rule + "'");
        options.jumpOnset = *known;
    }
    if (const auto rule = cli.value("--onset-rule")) {
        if (*rule == "sd")
            options.onsetRule = OnsetRule::Sds;
        else if (*rule == "force")
            options.onsetRule = OnsetRule::Force;
        else if (*rule == "percent")
            options.onsetRule = OnsetRule::Percent;
        else
            return cliUsageError(kName, "--onset-rule must be 'sd', 'force' or 'percent', not '" +
                                            *rule + "'");
    }
    OutputFormat format{};
    if (const int status = parseOutputFormat(kName, cli, format))
        return status;
    const auto out = cli.value("-o");

    std::vector<std::string> files;
    std::vector<Row> rows;
    collectFiles(cli.positional(), files, rows);
    const size_t named = files.size() + rows.size();
    if (files.empty() && rows.empty())
        return cliFailure(kName, "no .t42 or .v42 files or exports found");

    // One record for all files: it is large.
    auto test = std::make_unique<TestRecord>();
    SubjectInfo subject;
    const bool toTerminal = !out && ::isatty(STDOUT_FILENO) != 0;
    ProgressBar progress(files.size() >= kProgressFiles && !toTerminal &&
                             ::isatty(STDERR_FILENO) != 0,
                         files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        progress.update(i);
        if (isExportFile(files[i])) {
            for (Row& row : analyzeExport(files[i], exportOptions, testType, options))
                rows.push_back(std::move(row));
        } else {
            rows.push_back(analyze(files[i], kind, testType, options, *test, subject));
        }
    }
    progress.update(files.size());

    const std::string text = format == OutputFormat::Csv    ? csvText(rows)
                             : format == OutputFormat::Json ? jsonText(rows)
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
                     static_cast<long>(failed), named);
        return 1;
    }
    return 0;
}

const CliRegistrar registrar({kName, "phase metrics and quality flags of many files", &run});

} // namespace
