// tensa42-cli info: every stored field of a data file.

#include "cli/cli_command.h"
#include "cli/cli_util.h"
#include "core/datafiles/cp1252.h"
#include "core/datafiles/data_file.h"

#include <ctime>
#include <memory>

namespace {

const char kHelp[] =
    "usage: tensa42-cli info FILE [--kind force|power]\n\n"
    "Prints every stored field of a data file, one 'key: value' line each. Texts are shown\n"
    "in UTF-8, numbers with a point as decimal separator. The kind (force or power test)\n"
    "defaults from the extension: .v42 power, anything else force; a power test is loaded\n"
    "with its velocity and height series computed, as the program opens it.\n";

void line(const char* key, const std::string& value)
{
    std::printf("%s: %s\n", key, value.c_str());
}

int run(const std::vector<std::string>& args)
{
    CliArgs a({"--kind"}, {});
    if (const auto status =
            startCommand(a, args, {"info", helpText(kHelp), 1, 1, "expects exactly one data file"}))
        return *status;
    const std::string& path = a.positional()[0];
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
