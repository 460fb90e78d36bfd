// tensa42-cli render: the curve graph or the bar graph of a data file as the view shows it, into
// a PNG, SVG or PDF picture.

#include "cli/cli_analysis.h"
#include "cli/cli_command.h"
#include "cli/cli_database.h"
#include "cli/cli_export.h"
#include "cli/cli_util.h"
#include "cli/qt/export_render.h"
#include "cli/qt/gui_session.h"
#include "cli/qt/page_render.h"
#include "cli/report_source.h"
#include "core/analysis/test_analysis.h"
#include "core/datafiles/data_file.h"
#include "core/measurement/configuration.h"
#include "core/render/bar_selection.h"
#include "core/render/curve_view_controls.h"
#include "core/render/view_drawing.h"
#include "gui/toolkit/picture_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

constexpr const char* kName = "render";

// The view's drawing reaches x = 930 with the result rows right of the graph and y = 390 with
// the time axis title; the picture holds all of it.
constexpr int kImageWidth = 940;
constexpr int kImageHeight = 420;

void printHelp()
{
    std::printf(
        "usage: tensa42-cli render FILE --view VIEW -o OUT.png|OUT.svg|OUT.pdf [--page]\n"
        "                          [--kind force|power] [--config FILE] [--interval K]\n"
        "                          [--rate HZ] [--column NAME|N] [--plates A,B]\n"
        "                          [--unit N|kN|kgf|lbf] [--trial N]\n"
        "                          [--y1 Q] [--y2 Q] [--recalc XL XR [--no-correct]]\n"
        "                          [--results XL XR G] [--cursors XL XR] [--visible A B]\n"
        "                          [--fit] [--phases TYPE] [--select J]\n"
        "                          [--test cmj|sj|drop|hops] [--home DIR]\n\n"
        "Loads FILE as the Open command of its kind does and draws the view as the program\n"
        "shows it (subject band, cursor panel and graph at their screen places) into a picture\n"
        "of %d x %d pixels whose pixel (0, 0) is the view's (0, 0). With --page, and always\n"
        "for a PDF, it writes the printed page of the view instead, as the printer gets it\n"
        "(A4, texts kept as text in a PDF; a PNG of each page at 150 dpi, OUT.png, then\n"
        "OUT-2.png and so on for a long analysis). The picture replaces OUT only when it is\n"
        "complete.\n\n"
        "VIEW is curve or bar (the graphs), or one of the list reports, which are written as\n"
        "their printed page: digital, repetition (--interval K averages K samples or\n"
        "repetitions a row), summary, hcalcul (power tests), jump (the jump analysis of a\n"
        "power test, or of a drop jump or hops with --test) or force (the force analysis of a\n"
        "force test: the isometric figures when it starts with a weighing).\n\n"
        "The curve view starts as the Curve graph command opens it (whole record,\n"
        "cursors at 0 and n); the options then act as the curve bar's controls, in this order:\n\n"
        "  --y1 Q, --y2 Q       quantities of a power test: F, a, v, h or P (a force test\n"
        "                       always shows F, so they are ignored for it)\n"
        "  --recalc XL XR       \"Recalculate with correction\" with the cursors at XL and XR\n"
        "  --no-correct         with --recalc: \"Recalculate\", without drift correction\n"
        "  --results XL XR G    \"Results\" with the cursors at XL and XR, G interval G\n"
        "                       (not a number gives 2; kept within 2 ... 100)\n"
        "  --cursors XL XR      the cursors, inside the visible range\n"
        "  --visible A B        the visible range, 0 <= A < B <= n (as \"Zoom\")\n"
        "  --fit                \"Fit\": the Y axes scaled to the visible data\n"
        "  --phases TYPE        the phases the analysis of TYPE finds (cmj, sj, drop, hops,\n"
        "                       isometric or force) marked on the graph, as after the\n"
        "                       program's Jump or Force analysis\n\n"
        "The bar view shows the repetitions of a force test in repetition mode:\n\n"
        "  --select J           the repetition shown in red, 1 ... count (default 1)\n\n"
        "The jump view reads the recording as the test its bar chooses in the program:\n\n"
        "  --test TYPE          cmj (default), sj, drop or hops\n"
        "  --home DIR           the program's home whose analysis settings the jump and\n"
        "                       force pages and --phases use (default: the program's)\n\n"
        "  --kind force|power   kind of the file; default by extension (.v42 power, else force)\n"
        "  --config FILE        take the settings (axes, Y1/Y2, force-gradient line) from a\n"
        "                       configuration file instead of the defaults\n"
        "  -o OUT               the picture; its type from the extension\n\n"
        "An export of another plate (any file but .t42 and .v42; --rate, --column, --plates,\n"
        "--unit and --trial as for metrics) has three views: curve, its force at its own rate\n"
        "(and each plate's where there are two) with the phases of the analysis --phases names\n"
        "(default cmj), under a title with its rate, plates and the mapping it was read with;\n"
        "jump and force, the printed page of its analysis with the file, rate, plates and\n"
        "mapping as the last rows.\n",
        kImageWidth, kImageHeight);
}

std::optional<ReportKind> viewFromName(const std::string& name)
{
    static const std::pair<const char*, ReportKind> views[] = {
        {"curve", ReportKind::CurveGraph},  {"bar", ReportKind::BarGraph},
        {"digital", ReportKind::Digital},   {"repetition", ReportKind::DigitalRepetition},
        {"summary", ReportKind::Summary},   {"hcalcul", ReportKind::HCalcul},
        {"jump", ReportKind::JumpAnalysis}, {"force", ReportKind::ForceAnalysis},
    };
    for (const auto& [text, kind] : views)
        if (name == text)
            return kind;
    return std::nullopt;
}

std::optional<Quantity> quantityFromLetter(const std::string& letter)
{
    const char* const letters[kQuantityCount] = {"F", "a", "v", "h", "P"};
    for (int32_t q = 0; q < kQuantityCount; ++q)
        if (letter == letters[q])
            return static_cast<Quantity>(q);
    return std::nullopt;
}

struct CurveOptions
{
    std::optional<std::vector<std::string>> recalc;
    std::optional<std::vector<std::string>> results;
    std::optional<std::vector<std::string>> cursors;
    std::optional<std::vector<std::string>> visible;
};

// Runs the curve bar's controls on the opened curve view. Returns the exit status on a bad
// option value, nullopt when all is well.
std::optional<int> applyCurveOptions(const CurveOptions& o, const CliArgs& cli, ViewState& view,
                                     TestRecord& test, const AppSettings& settings)
{
    std::string message;
    int32_t xl = 0;
    int32_t xr = 0;
    if (o.recalc) {
        if (!cursorInterval((*o.recalc)[0], (*o.recalc)[1], test, xl, xr, message))
            return cliUsageError(kName, "--recalc: " + message);
        view.cursorLeft = xl;
        view.cursorRight = xr;
        (void)recalculate(view, test, !cli.has("--no-correct"));
    }
    if (o.results) {
        if (!cursorInterval((*o.results)[0], (*o.results)[1], test, xl, xr, message))
            return cliUsageError(kName, "--results: " + message);
        view.cursorLeft = xl;
        view.cursorRight = xr;
        (void)showResults(view, test, (*o.results)[2]);
    }
    if (o.visible) {
        const auto a = parseInt((*o.visible)[0]);
        const auto b = parseInt((*o.visible)[1]);
        if (!a || !b || *a < 0 || *a >= *b || *b > test.sampleCount)
            return cliUsageError(kName, "--visible " + (*o.visible)[0] + " " + (*o.visible)[1] +
                                            ": the range must satisfy 0 <= A < B <= " +
                                            std::to_string(test.sampleCount));
        view.visibleStart = *a;
        view.visibleEnd = *b;
        if (!o.cursors) {
            // Cursors outside the new range move to its ends, as after a zoom.
            view.cursorLeft = std::clamp(view.cursorLeft, *a, *b);
            view.cursorRight = std::clamp(view.cursorRight, *a, *b);
        }
    }
    if (o.cursors) {
        if (!cursorInterval((*o.cursors)[0], (*o.cursors)[1], test, xl, xr, message))
            return cliUsageError(kName, "--cursors: " + message);
        if (xl < view.visibleStart || xr > view.visibleEnd)
            return cliUsageError(kName, "--cursors must lie in the visible range " +
                                            std::to_string(view.visibleStart) + " ... " +
                                            std::to_string(view.visibleEnd));
        view.cursorLeft = xl;
        view.cursorRight = xr;
    }
    if (cli.has("--fit"))
        (void)fitAxes(view, test, settings);
    return std::nullopt;
}

int run(const std::vector<std::string>& arguments)
{
    std::vector<std::string> args = arguments;
    CurveOptions curve;
    std::string message;
    if (!takeGroup(args, "--recalc", 2, curve.recalc, message) ||
        !takeGroup(args, "--results", 3, curve.results, message) ||
        !takeGroup(args, "--cursors", 2, curve.cursors, message) ||
        !takeGroup(args, "--visible", 2, curve.visible, message))
        return cliUsageError(kName, message);

    CliArgs cli(withExportOptions({"--view", "--kind", "--y1", "--y2", "--select", "--config",
                                   "--interval", "--test", "--phases", "--home", "-o"}),
                {"--no-correct", "--page", "--fit"});
    if (const auto status =
            startCommand(cli, args, {kName, printHelp, 1, 1, "give exactly one data file"}))
        return *status;
    const auto viewName = cli.value("--view");
    if (!viewName)
        return cliUsageError(kName, "--view is required");
    const std::optional<ReportKind> viewKind = viewFromName(*viewName);
    if (!viewKind)
        return cliUsageError(kName, "unknown view '" + *viewName +
                                        "' (curve, bar, digital, "
                                        "repetition, summary, hcalcul, jump or force)");
    if (const auto bad = badHome(cli))
        return cliUsageError(kName, *bad);
    TestType jumpTest = TestType::Countermovement;
    if (const auto testName = cli.value("--test")) {
        const auto parsed = testTypeFromName(*testName);
        if (*viewKind != ReportKind::JumpAnalysis)
            return cliUsageError(kName, "--test belongs to the jump view");
        if (!parsed || *parsed == TestType::Isometric || *parsed == TestType::Force)
            return cliUsageError(kName, "--test must be 'cmj', 'sj', 'drop' or 'hops', not '" +
                                            *testName + "'");
        jumpTest = *parsed;
    }
    const bool bars = *viewKind == ReportKind::BarGraph;
    const bool list = isListReport(*viewKind);
    const auto out = cli.value("-o");
    if (!out)
        return cliUsageError(kName, "-o OUT.png|OUT.svg|OUT.pdf is required");
    const auto type = pictureFormatOf(*out);
    if (!type)
        return cliUsageError(kName, "the picture must end in .png, .svg or .pdf: " + *out);
    const bool page = cli.has("--page") || *type == PictureFormat::Pdf;
    if (page && *type == PictureFormat::Svg)
        return cliUsageError(kName, "the printed page is written as .pdf or .png");
    if (list && !page)
        return cliUsageError(kName, "the " + *viewName +
                                        " report is written as its printed page: add --page "
                                        "or write a .pdf");
    std::optional<int32_t> interval;
    if (!cli.intValue("--interval", interval))
        return cliUsageError(kName, cli.error());
    if (interval && *viewKind != ReportKind::Digital && *viewKind != ReportKind::DigitalRepetition)
        return cliUsageError(kName, "--interval belongs to the digital and repetition reports");
    if (interval && *interval < 1)
        return cliUsageError(kName, "--interval must be at least 1");

    const bool curveOptions = curve.recalc || curve.results || curve.cursors || curve.visible ||
                              cli.has("--y1") || cli.has("--y2") || cli.has("--no-correct") ||
                              cli.has("--phases");
    if (*viewKind != ReportKind::CurveGraph && curveOptions)
        return cliUsageError(kName, "--y1, --y2, --recalc, --results, --cursors, --visible and "
                                    "--phases belong to the curve view");
    std::optional<TestType> phases;
    if (const auto phasesName = cli.value("--phases")) {
        phases = testTypeFromName(*phasesName);
        if (!phases)
            return cliUsageError(kName, "--phases must be 'cmj', 'sj', 'drop', 'hops', "
                                        "'isometric' or 'force', not '" +
                                            *phasesName + "'");
    }
    if (!bars && cli.has("--select"))
        return cliUsageError(kName, "--select belongs to the bar view");
    if (cli.has("--no-correct") && !curve.recalc)
        return cliUsageError(kName, "--no-correct belongs to --recalc");
    std::optional<Quantity> y1;
    std::optional<Quantity> y2;
    for (auto [option, target] : {std::pair{"--y1", &y1}, std::pair{"--y2", &y2}}) {
        if (const auto letter = cli.value(option)) {
            *target = quantityFromLetter(*letter);
            if (!*target)
                return cliUsageError(kName, std::string(option) + " '" + *letter +
                                                "' is not one of F, a, v, h, P");
        }
    }
    std::optional<int32_t> select;
    if (!cli.intValue("--select", select))
        return cliUsageError(kName, cli.error());

    const std::string& path = cli.positional()[0];
    if (isExportFile(path)) {
        if (curve.recalc || curve.results || curve.cursors || curve.visible || y1 || y2 ||
            cli.has("--fit") || cli.has("--config") || cli.has("--kind"))
            return cliUsageError(kName, "--y1, --y2, --recalc, --results, --cursors, --visible, "
                                        "--fit, --config and --kind are for the program's own "
                                        "recordings; an export's curve takes --phases");
        return renderExport(cli, path, *viewKind, phases, jumpTest, *out, page);
    }
    if (exportOptionsGiven(cli))
        return cliUsageError(kName, "--rate, --column, --plates, --unit and --trial are for "
                                    "exports of other plates, not for .t42 and .v42 files");
    TestKind kind = TestKind::Force;
    if (!kindFromOption(cli.value("--kind"), path, kind, message))
        return cliUsageError(kName, message);

    auto settings = std::make_unique<AppSettings>();
    if (const auto config = cli.value("--config")) {
        Calibration calibration;
        const ConfigLoadResult loaded = loadConfiguration(*config, *settings, calibration);
        if (!loaded.ok)
            return cliFailure(kName, "cannot read the configuration file " + *config);
    }

    auto test = std::make_unique<TestRecord>();
    auto subject = std::make_unique<SubjectInfo>();
    // As the Open command of the kind: the subject band shows the file's subject.
    const FileResult loaded = loadTestFile(path, kind, *subject, *test);
    if (!loaded.ok)
        return cliFailure(kName, loaded.message);

    auto view = std::make_unique<ViewState>();
    if (list) {
        view->reportKind = *viewKind;
    } else if (bars) {
        const int32_t count = test->repetitions.count;
        if (test->kind != TestKind::Force || count < 1)
            return cliFailure(kName, "the bar graph needs a force test with at least one "
                                     "repetition; " +
                                         path + " has none");
        openBarGraph(*view);
        view->reportKind = ReportKind::BarGraph;
        if (select) {
            if (*select < 1 || *select > count)
                return cliUsageError(kName, "--select must be 1 ... " + std::to_string(count));
            view->selectedRepetition = *select - 1;
        }
    } else {
        if (test->kind == TestKind::Power) {
            if (y1)
                settings->y1Quantity = static_cast<int32_t>(*y1);
            if (y2)
                settings->y2Quantity = static_cast<int32_t>(*y2);
        }
        openCurveGraph(*view, *test, *settings);
        view->reportKind = ReportKind::CurveGraph;
        if (const auto status = applyCurveOptions(curve, cli, *view, *test, *settings))
            return *status;
        // One analysis, as the program's Jump or Force analysis: the graph marks its phases.
        if (phases)
            view->phases = analyzeTest(*test, *phases, homeAnalysisOptions(cli)).phases;
    }

    const GuiSession session;
    if (page) {
        ReportTable report;
        const bool analysis = view->reportKind == ReportKind::JumpAnalysis ||
                              view->reportKind == ReportKind::ForceAnalysis;
        if (!fillPageReport(report, view->reportKind, interval.value_or(1), *test, *settings,
                            message, jumpTest,
                            analysis ? homeAnalysisOptions(cli) : AnalysisOptions{}))
            return cliFailure(kName, message + ": " + path);
        if (!renderPageFile(*out, {view.get(), test.get(), settings.get(), subject.get(), &report},
                            message))
            return cliFailure(kName, message);
        return 0;
    }
    const ViewContents contents{view.get(), test.get(), settings.get(), subject.get()};
    if (!writePictureFile(
            *out, kImageWidth, kImageHeight,
            [&contents](DrawSurface& surface, const SurfaceRect&) {
                (void)drawView(surface, contents);
            },
            message))
        return cliFailure(kName, message);
    return 0;
}

const CliRegistrar
    registrar({kName, "a graph of a data file as a picture, or any report's printed page", run});

} // namespace
