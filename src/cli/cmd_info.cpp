// tensa42-cli info: every stored field of a data file.

#include "cli/cli_command.h"
#include "cli/cli_export.h"
#include "cli/cli_util.h"
#include "core/datafiles/cp1252.h"
#include "core/datafiles/data_file.h"

#include <ctime>
#include <memory>

namespace {

const char kHelp[] =
    "usage: tensa42-cli info FILE [--kind force|power] [--rate HZ] [--column NAME|N]\n"
    "                        [--plates A,B] [--unit N|kN|kgf|lbf] [--trial N]\n\n"
    "Prints every stored field of a data file, one 'key: value' line each. Texts are shown\n"
    "in UTF-8, numbers with a point as decimal separator. The kind (force or power test)\n"
    "defaults from the extension: .v42 power, .t42 force; a power test is loaded with its\n"
    "velocity and height series computed, as the program opens it.\n\n"
    "Any other file is read as another plate's export and shown as it is read: the columns\n"
    "found with what each is taken for, and for each trial its mapping (the text kept with\n"
    "the recording), samples, rate, duration and plates; then the lines skipped and the\n"
    "columns not used.\n\n";

const std::string kFullHelp = std::string(kHelp) + kExportOptionsHelp;

void line(const char* key, const std::string& value)
{
    std::printf("%s: %s\n", key, value.c_str());
}

// How an export is read, as the commands that take exports read it.
int exportInfo(CliArgs& a, const std::string& path)
{
    ExportOptions options;
    std::string message;
    if (!exportOptionsFrom(a, options, message))
        return cliUsageError("info", message);
    const ExportReading r = readForceExportFile(path, options);
    line("file", path);
    line("format", "export");
    for (const ExportColumn& c : r.columns)
        std::printf("column %d: %s(%s)\n", c.number,
                    c.name.empty() ? "" : ("\"" + c.name + "\" ").c_str(), c.role.c_str());
    if (!r.ok)
        return cliFailure("info", path + ": " + r.message);
    line("trials", std::to_string(r.trials.size()));
    for (const ExportTrial& t : r.trials) {
        const std::string prefix =
            r.trials.size() > 1 ? "trial " + std::to_string(t.mapping.trial) + " " : "";
        auto item = [&](const char* key, const std::string& value) {
            line((prefix + key).c_str(), value);
        };
        item("mapping", mappingText(t.mapping));
        item("samples", std::to_string(t.trace.size()));
        item("rate_hz", formatG9(t.trace.rateHz()));
        item("duration_s", formatG9(t.trace.timebase.ms(t.trace.size()) / 1000.0));
        item("first_sample_s", formatG9(t.trace.firstSampleMs / 1000.0));
        item("plates", t.trace.twoPlates() ? "2" : "1");
    }
    for (const std::string& remark : readingRemarks(r))
        line("remark", remark);
    return 0;
}

int run(const std::vector<std::string>& args)
{
    CliArgs a(withExportOptions({"--kind"}), {});
    if (const auto status = startCommand(
            a, args, {"info", helpText(kFullHelp.c_str()), 1, 1, "expects exactly one data file"}))
        return *status;
    const std::string& path = a.positional()[0];
    if (isExportFile(path))
        return exportInfo(a, path);
    if (exportOptionsGiven(a))
        return cliUsageError("info", "--rate, --column, --plates, --unit and --trial are for "
                                     "exports of other plates, not for .t42 and .v42 files");
    auto test = std::make_unique<TestRecord>();
    std::string message;
    if (!kindFromOption(a.value("--kind"), path, test->kind, message))
        return cliUsageError("info", message);

    SubjectInfo subject;
    const FileResult loaded = loadTestFile(path, test->kind, subject, *test);
    if (!loaded.ok)
        return cliFailure("info", fileMessage(loaded.message, path, loaded.error));

    line("file", path);
    line("kind", test->kind == TestKind::Power ? "power" : "force");
    line("name", utf8FromCp1252(subject.name));
    line("sex", std::to_string(static_cast<int32_t>(subject.sex)));
    line("height", std::to_string(subject.height));
    line("weight", std::to_string(subject.weight));
    line("comment1", utf8FromCp1252(subject.comment1));
    line("comment2", utf8FromCp1252(subject.comment2));
    line("comment3", utf8FromCp1252(subject.comment3));
    line("body_mass", formatG9(test->bodyMass));
    line("offset", formatG9(test->calibration.offset));
    line("gain", formatG9(test->calibration.gain));
    line("sample_count", std::to_string(test->sampleCount));
    line("repetition_count", std::to_string(test->repetitions.count.load()));
    for (int32_t i = 0; i < test->repetitions.count; ++i) {
        const auto k = static_cast<size_t>(i);
        std::printf("repetition %d: peak=%d mean=%d\n", i + 1, test->repetitions.peak[k].load(),
                    test->repetitions.mean[k].load());
    }
    line("start_time", std::to_string(test->startTime));
    const std::time_t t = static_cast<std::time_t>(static_cast<int64_t>(test->startTime));
    std::tm local{};
    char when[64] = "";
    if (localtime_r(&t, &local) != nullptr)
        std::strftime(when, sizeof when, "%d.%m.%Y %H:%M:%S", &local);
    line("start_time_local", when);
    return 0;
}

const CliRegistrar registrar({"info", "print the stored fields of a data file", &run});

} // namespace
