// tensa42-cli page: the printed page of a data file, until "render --page" draws it. Not listed
// in the usage.

#include "cli/cli_command.h"
#include "cli/cli_util.h"
#include "cli/qt/page_render.h"
#include "datafiles/data_file.h"

#include <QGuiApplication>

#include <cstdio>
#include <memory>

namespace {

const char kHelp[] =
    "usage: tensa42-cli page FILE --view digital|repetition|summary|hcalcul|curve|bar\n"
    "                        [--kind force|power] [--interval K] -o OUT.pdf|OUT.png\n\n"
    "Writes the printed page of the view as the printer gets it, on A4.\n";

// Leaves kind untouched when no entry matches, and the match is case-sensitive, so the caller must
// check the result.
bool parseView(const std::string& name, ReportKind& kind)
{
    static const std::pair<const char*, ReportKind> views[] = {
        {"digital", ReportKind::Digital},  {"repetition", ReportKind::DigitalRepetition},
        {"summary", ReportKind::Summary},  {"hcalcul", ReportKind::HCalcul},
        {"curve", ReportKind::CurveGraph}, {"bar", ReportKind::BarGraph},
    };
    for (const auto& [text, k] : views)
        if (name == text) {
            kind = k;
            return true;
        }
    return false;
}

int run(const std::vector<std::string>& args)
{
    CliArgs a({"--view", "--kind", "--interval", "-o"}, {});
    if (!a.parse(args))
        return cliUsageError("page", a.error());
    // Checked before the arguments, so --help works without a file or the required options.
    if (a.helpRequested()) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (a.positional().size() != 1)
        return cliUsageError("page", "expects exactly one data file");
    ReportKind kind{};
    // The value is tested before it is dereferenced; a missing --view and an unknown one give the
    // same message.
    if (!a.value("--view") || !parseView(*a.value("--view"), kind))
        return cliUsageError("page", "--view must be digital, repetition, summary, hcalcul, "
                                     "curve or bar");
    std::optional<int32_t> interval;
    // An omitted --interval leaves the optional empty and passes; 1 is used for it when the report
    // is filled.
    if (!a.intValue("--interval", interval) || (interval && *interval < 1))
        return cliUsageError("page", "--interval must be a whole number of at least 1");
    const auto out = a.value("-o");
    if (!out)
        return cliUsageError("page", "-o is required");

    const std::string& path = a.positional()[0];
    auto test = std::make_unique<TestRecord>();
    SubjectInfo subject;
    std::string message;
    // The kind has to be settled before loading, since LoadTestFile is given it.
    if (!kindFromOption(a.value("--kind"), path, test->kind, message))
        return cliUsageError("page", message);
    const FileResult loaded = LoadTestFile(path, test->kind, subject, *test);
    if (!loaded.ok)
        return cliFailure("page", loaded.message);

    const AppSettings settings;
    ViewState view;
    view.reportKind = kind;
    view.visibleEnd = test->sampleCount;
    view.cursorRight = test->sampleCount;
    ReportTable report;
    if (!FillPageReport(report, kind, interval.value_or(1), *test, settings, message))
        return cliFailure("page", message);

    // Without a display Qt's usual platform plugin cannot start, so the offscreen one is chosen.
    // QGuiApplication reads the variable while it is constructed, so it must be set before that; a
    // platform set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication refers to argc and argv for its whole life, so they are locals declared
    // before it and outlive it.
    int argc = 1;
    char name[] = "tensa42-cli";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    if (!RenderPageFile(*out, {&view, test.get(), &settings, &subject, &report}, message))
        return cliFailure("page", message);
    return 0;
}

// The null summary is what makes printUsage skip the command, yet main still finds it by name.
const CliRegistrar registrar({"page", nullptr, &run});

} // namespace
