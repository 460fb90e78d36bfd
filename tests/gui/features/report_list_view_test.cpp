// The list reports in the main window: the four report commands with their enabling, the
// interval combo box, Copy, Copy All and Export xml, driven through the real frame.

#include "core/acquisition/device_link.h"
#include "core/acquisition/sample_decoder.h"
#include "core/datafiles/data_file.h"
#include "core/reports/clipboard_text.h"
#include "core/reports/spreadsheet_writer.h"
#include "core/sim/simulated_test.h"
#include "gui/app/main_view.h"
#include "gui/app/main_window.h"
#include "gui/features/report_list.h"
#include "gui/features/report_list_view.h"
#include "gui/resources/resource_ids.h"
#include "gui/toolkit/command_table.h"
#include "gui/toolkit/dialog_bar.h"

#include "../app/modal_helpers.h"
#include "temp_dir.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QItemSelectionModel>
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStatusBar>
#include <filesystem>
#include <memory>

namespace {

// The local date and time of a start time, as the trial columns give them.
QString startDate(int64_t time)
{
    // Uses the machine's time zone, as the reports do, so the expected text holds wherever the
    // tests run.
    return QDateTime::fromSecsSinceEpoch(time).toString(QStringLiteral("yyyy-MM-dd"));
}
QString startClock(int64_t time)
{
    return QDateTime::fromSecsSinceEpoch(time).toString(QStringLiteral("HH:mm:ss"));
}

// The whole application around one test in memory, with a data directory of its own. The order of
// the members matters: the later ones are given the earlier ones and are destroyed before them, so
// the frame goes first, then the link and the decoder, and only then the state. Tests change state
// and paths directly, as a measurement or a load would, and then run commands on the frame.
struct Window
{
    Window()
    {
        // Runs after the frame is built, and tests change paths later still; this works because
        // the frame reads the same paths object when a command needs it.
        paths.dataDirectory = QString::fromStdString(tmp.path().string());
        frame.show();
    }

    void refresh() { frame.commands()->refresh(); }
    bool enabled(int id)
    {
        // The tests change the state without telling the frame, so the actions are brought up to
        // date before one is asked.
        refresh();
        return frame.commands()->action(id)->isEnabled();
    }
    void run(int id) { frame.runCommand(id); }
    // A button or the combo box of the dialog bar, as the user uses it.
    void click(int id)
    {
        auto* button = frame.dialogBar() ? frame.dialogBar()->itemAs<QAbstractButton>(id) : nullptr;
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    // setCurrentIndex alone does not emit activated, which Qt keeps for a choice by the user, so
    // that signal is sent by hand. In the Digital report the index is one less than the interval:
    // 9 chooses 10 samples a row. A dialog bar must be there.
    void chooseInterval(int index)
    {
        auto* combo = frame.dialogBar()->itemAs<QComboBox>(bar::IntervalCombo);
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    QComboBox* intervalCombo() const
    {
        return frame.dialogBar() ? frame.dialogBar()->itemAs<QComboBox>(bar::IntervalCombo)
                                 : nullptr;
    }
    ReportList& list() { return *frame.findChild<ReportList*>(QStringLiteral("reportList")); }
    ReportKind shown() const { return frame.view()->reportKind(); }

    TempDir tmp{"tensa42-reports-ui"};
    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    AppPaths paths;
    SampleDecoder decoder{state->test, state->calibration};
    DeviceLink link{decoder};
    MainWindow frame{*state, paths, link};
};

// A force test in time mode of n samples of 100 + i % 50 newtons.
void recordForceTest(TestRecord& test, int32_t n, int32_t repetitions = 0)
{
    test.kind = TestKind::Force;
    test.calibration.offset = 0.0f;
    test.sampleCount = n;
    for (int32_t i = 0; i < n; ++i)
        test.samples[static_cast<size_t>(i)] = 100 + i % 50;
    test.repetitions.count = repetitions;
    for (int32_t r = 0; r < repetitions; ++r) {
        // Peaks from 800 and means from 500 keep the two columns apart: repetition 2 has 801 and
        // 501.
        test.repetitions.peak[static_cast<size_t>(r)] = 800 + r;
        test.repetitions.mean[static_cast<size_t>(r)] = 500 + r;
    }
    // The state of a finished, unsaved test; with idle false the report commands would be
    // disabled.
    test.idle = true;
    test.dataPresent = true;
    test.saved = false;
}

// A jump of a 50 kg person, saved and loaded as a power test so its series exist.
void loadJump(Window& w)
{
    auto jump = std::make_unique<TestRecord>();
    jump->kind = TestKind::Power;
    jump->bodyMass = 50.0f;
    // Each pair is a length in samples, one per ms, and a force in N. The 1200 at 490 are the
    // person standing, about 50 kg times 9.8, and the 350 at zero are the flight, which the
    // analysis must report as a flight time of 350 ms. Together they make 2200 samples.
    const std::pair<int32_t, int32_t> phases[] = {
        {1200, 490}, {100, 300}, {150, 1200}, {350, 0}, {400, 800}};
    for (const auto& [length, value] : phases)
        for (int32_t k = 0; k < length; ++k)
            jump->samples[static_cast<size_t>(jump->sampleCount++)] = value;
    SubjectInfo subject;
    subject.name = "Jumper";
    const std::string path = w.tmp.file("jump.v42");
    // A failed save or load ends this helper only, and the test goes on with what the window
    // holds.
    ASSERT_TRUE(saveTestFile(path, subject, *jump).ok);
    ASSERT_TRUE(loadTestFile(path, TestKind::Power, w.state->subject, w.state->test).ok);
}

TEST(ReportCommands, EnabledByTheTestInMemory)
{
    struct Case
    {
        const char* test;
        std::function<void(Window&)> make;
        bool repetition;
        bool power;
    };
    const Case cases[] = {
        {"force test in time", [](Window& w) { recordForceTest(w.state->test, 500); }, false,
         false},
        {"repetition test", [](Window& w) { recordForceTest(w.state->test, 500, 3); }, true, false},
        {"power test", [](Window& w) { loadJump(w); }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.test);
        // A new window for each case, so that no earlier test is left in memory and Digital starts
        // disabled.
        Window w;
        EXPECT_FALSE(w.enabled(cmd::Digital));
        c.make(w);
        EXPECT_TRUE(w.enabled(cmd::Digital));
        EXPECT_EQ(w.enabled(cmd::DigitalRepetition), c.repetition);
        EXPECT_EQ(w.enabled(cmd::Summary), c.power);
        EXPECT_EQ(w.enabled(cmd::HCalcul), c.power);
        EXPECT_TRUE(w.enabled(cmd::JumpAnalysis)); // drop jumps and hops are force tests

        EXPECT_EQ(w.enabled(cmd::ForceAnalysis), !c.power);
        // The data stays in memory, so idle alone must disable the commands that were enabled just
        // above.
        w.state->test.idle = false; // a test runs
        for (int id : {cmd::Digital, cmd::DigitalRepetition, cmd::Summary, cmd::HCalcul,
                       cmd::JumpAnalysis, cmd::ForceAnalysis})
            EXPECT_FALSE(w.enabled(id));
    }
}

TEST(ReportCommands, EachReportInTheListWithItsBar)
{
    Window w;
    loadJump(w);
    const int32_t n = w.state->test.sampleCount;
    struct Case
    {
        int command;
        ReportKind kind;
        int bar;
        int rows;
        int columns;
    };
    // A bar of 0 means that no dialog bar is shown. Digital, which runs first, has one, so Summary
    // also has to put it away.
    for (const Case& c : {Case{cmd::Digital, ReportKind::Digital, bar::Interval, n, 6},
                          Case{cmd::Summary, ReportKind::Summary, 0, 6, 6},
                          Case{cmd::HCalcul, ReportKind::HCalcul, 0, 3, 3}}) {
        w.run(c.command);
        EXPECT_EQ(w.shown(), c.kind);
        EXPECT_EQ(w.frame.shownDialogBar(), c.bar);
        EXPECT_EQ(w.list().model()->rowCount(), c.rows);
        EXPECT_EQ(w.list().model()->columnCount(), c.columns);
        EXPECT_TRUE(w.list().isVisible());
        EXPECT_EQ(w.list().geometry(), QRect(10, 50, 720, 330));
    }
    // A graph empties the list and puts it away.
    w.run(cmd::CurveGraph);
    EXPECT_EQ(w.list().model()->columnCount(), 0);
    EXPECT_FALSE(w.list().isVisible());
    // So does the reset after a load.
    w.run(cmd::Summary);
    // Summary brought the list back first, or the reset would have nothing to clear.
    w.frame.view()->resetView();
    EXPECT_EQ(w.list().model()->columnCount(), 0);
    EXPECT_FALSE(w.list().isVisible());
}

TEST(ReportCommands, JumpAnalysisInTheListThenItsPhasesOnTheCurveGraph)
{
    Window w;
    loadJump(w);
    w.run(cmd::JumpAnalysis);
    EXPECT_EQ(w.shown(), ReportKind::JumpAnalysis);
    EXPECT_EQ(w.frame.shownDialogBar(), bar::Interval);
    // Copy, Copy All and Export xml; the combo box chooses the test.
    ASSERT_NE(w.intervalCombo(), nullptr);
    // The combo box that holds the intervals in Digital holds the jump types here, four of them,
    // with the countermovement jump at index 0.
    EXPECT_FALSE(w.intervalCombo()->isHidden());
    EXPECT_EQ(w.intervalCombo()->count(), 4);
    EXPECT_EQ(w.intervalCombo()->currentText(), QStringLiteral("Countermovement jump"));
    EXPECT_TRUE(w.list().isVisible());
    const std::string all = copyAllText(w.list().report());
    EXPECT_NE(all.find("Flight time"), std::string::npos) << all;
    EXPECT_NE(all.find("350"), std::string::npos) << all;
    w.click(bar::CopyAll);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), all);

    w.run(cmd::CurveGraph);
    // The analysis leaves its phases in the view, so it has to run before the graph for them to be
    // there.
    EXPECT_FALSE(w.frame.view()->display().phases.empty());
    // A new file or test forgets them.
    w.frame.view()->resetView();
    EXPECT_TRUE(w.frame.view()->display().phases.empty());
}

// Copy All of an analysis, read back from the clipboard: label, value and unit in columns.
TEST(ReportCommands, CopiedAnalysisKeepsItsCellsApart)
{
    Window w;
    loadJump(w);
    w.run(cmd::JumpAnalysis);
    w.click(bar::CopyAll);
    // The text ends in a line break, which would give an empty last part; SkipEmptyParts removes
    // that. A header line of blanks only is not empty and still reaches the check below.
    const QStringList lines =
        QApplication::clipboard()->text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 3);
    EXPECT_EQ(lines[0].simplified(), QStringLiteral("Metric Value Unit"));
    for (const QString& line : lines) {
        EXPECT_FALSE(line.trimmed().isEmpty()) << "a blank header line";
        // Finds a letter right before a digit or the reverse, as in "time350" or "350ms", which is
        // what cells without a gap would give.
        EXPECT_FALSE(line.contains(QRegularExpression(QStringLiteral("[a-z][0-9]|[0-9][A-Za-z]"))))
            << "glued: " << line.toStdString();
    }
    const int flight =
        static_cast<int>(lines.indexOf(QRegularExpression(QStringLiteral("^Flight time .*"))));
    ASSERT_GE(flight, 0) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines[flight].simplified(), QStringLiteral("Flight time 350 ms"));
    // Value and unit start at the same column in every row.
    EXPECT_EQ(lines[flight].indexOf(QStringLiteral(" ms")) + 1,
              lines[0].indexOf(QStringLiteral("Unit")));

    // Copy as table: tab-separated cells that land in columns.
    w.click(bar::CopyTable);
    const QStringList table =
        QApplication::clipboard()->text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Each row says whose and which trial it is.
    EXPECT_EQ(table[0], QStringLiteral("athlete\tdate\ttime\ttest\tMetric\tValue\tUnit"));
    // The four cells in front of each metric. The last, cmj, is the type the analysis starts with,
    // as nothing else was chosen.
    const QString trial =
        QStringLiteral("%1\t%2\t%3\tcmj\t")
            .arg(QString::fromStdString(w.state->subject.name), startDate(w.state->test.startTime),
                 startClock(w.state->test.startTime));
    EXPECT_TRUE(table.contains(trial + QStringLiteral("Flight time\t350\tms")))
        << table.join('\n').toStdString();
    EXPECT_EQ(table.size(), w.list().model()->rowCount() + 1);
}

// Export CSV: a file dialog that proposes a name, then the report with points.
TEST(ReportCommands, ExportCsvWritesTheReportShown)
{
    Window w;
    recordForceTest(w.state->test, 25);
    w.state->subject.name = "Ana Lee";
    // A fixed moment whose local day depends on the time zone; the check of the proposed name
    // therefore stops before the last digit of the date.
    w.state->test.startTime = 1704164645;
    w.run(cmd::Digital);
    // Index 9 averages ten samples a row. Samples 1 to 10 hold 100 to 109, mean 104.5, written as
    // 104; the next ten give 114; the last five hold 120 to 124 and give 122.
    w.chooseInterval(9);
    QString proposed;
    // Must be set up before the click, which does not come back until the modal dialog is
    // answered.
    whenModal([&](QWidget* dialog) {
        auto* dlg = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(dlg, nullptr);
        proposed = dlg->selectedFiles().value(0);
        // Only "out" is typed, and out.csv in the data directory is expected, so the export adds
        // the extension.
        EXPECT_TRUE(typeIntoFileDialog(dlg, QStringLiteral("out")));
    });
    w.click(bar::ExportCsv);
    EXPECT_TRUE(QFileInfo(proposed).fileName().startsWith(QStringLiteral("Ana_Lee_2024-01-0")))
        << proposed.toStdString();
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("_force_digital.csv"))) << proposed.toStdString();
    const std::string trial = "Ana Lee," + startDate(1704164645).toStdString() + "," +
                              startClock(1704164645).toStdString() + ",force,";
    EXPECT_EQ(readFileBytes(w.tmp.file("out.csv")),
              "athlete,date,time,test,Time interval (ms),Force (N)\r\n" + trial +
                  "1 -      10,104\r\n" + trial + "11 -      20,114\r\n" + trial +
                  "21 -      25,122\r\n");
    EXPECT_TRUE(w.frame.statusBar()->currentMessage().contains(QStringLiteral("out.csv")));
}

// A drop jump recorded as a force test: Report -> Jump analysis, "Drop jump" on its bar; the
// choice stays for this test and the curve graph marks contact, take-off and landing. The next
// test starts from its own type: a countermovement jump, or the type the program knows.
TEST(ReportCommands, JumpAnalysisChoosesTheTestForThisTestOnly)
{
    Window w;
    SimulatedTestOptions options;
    options.kind = TestKind::Force;
    options.settle = 100;
    options.limit = 5000;
    SimulatedTest sim =
        simulateTest({Activity::dropJump(0.4, 200, 0.3), Activity::stand(75.0, 2.5)}, options);
    // The simulated record is given the marks of a finished test, so that Jump analysis can be run
    // on it. The start time tells tests apart: a jump type chosen on the bar is kept for the test
    // with that start time.
    sim.test->idle = true;
    sim.test->dataPresent = true;
    sim.test->startTime = 1000;
    w.state->test = *sim.test;
    w.run(cmd::JumpAnalysis);
    EXPECT_EQ(w.intervalCombo()->currentText(), QStringLiteral("Countermovement jump"));
    // The chooser shows its texts whole.
    EXPECT_GE(w.intervalCombo()->width(), w.intervalCombo()->fontMetrics().horizontalAdvance(
                                              QStringLiteral("Countermovement jump")));
    w.chooseInterval(2);
    EXPECT_EQ(w.intervalCombo()->currentText(), QStringLiteral("Drop jump"));
    std::string all = copyAllText(w.list().report());
    EXPECT_NE(all.find("Contact time"), std::string::npos) << all;
    EXPECT_NE(w.list().report().footer().find("(drop;"), std::string::npos);

    w.run(cmd::CurveGraph);
    std::vector<std::string> labels;
    for (const PhaseMark& mark : w.frame.view()->display().phases)
        labels.push_back(mark.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"contact", "take-off", "landing"}));

    // Back to the analysis of the same test: still a drop jump.
    w.run(cmd::JumpAnalysis);
    EXPECT_EQ(w.intervalCombo()->currentText(), QStringLiteral("Drop jump"));
    all = copyAllText(w.list().report());
    EXPECT_NE(all.find("Contact time"), std::string::npos) << all;
    // The Digital report gets its intervals back.
    w.run(cmd::Digital);
    EXPECT_EQ(w.intervalCombo()->itemText(0), QStringLiteral("Time (ms) 1"));

    // Another test: never analysed as the last one's drop jump.
    w.state->test.startTime = 2000;
    // The new start time alone makes it another test. The samples are unchanged, so a
    // countermovement jump here shows that the choice was dropped, not that the data decided.
    w.run(cmd::JumpAnalysis);
    EXPECT_EQ(w.intervalCombo()->currentText(), QStringLiteral("Countermovement jump"));
    // A test whose type the program knows (a protocol's trial, a stored type) starts from it.
    w.state->test.startTime = 3000;
    w.paths.testType = TestType::Drop;
    // The known type counts for the test with this start time, so the two have to match.
    w.paths.testTypeStartTime = 3000;
    w.run(cmd::Digital);
    w.run(cmd::JumpAnalysis);
    EXPECT_EQ(w.intervalCombo()->currentText(), QStringLiteral("Drop jump"));
    EXPECT_NE(w.list().report().footer().find("(drop;"), std::string::npos);
}

TEST(ReportCommands, DigitalRepetitionListsTheRepetitions)
{
    Window w;
    recordForceTest(w.state->test, 500, 3);
    w.run(cmd::DigitalRepetition);
    EXPECT_EQ(w.shown(), ReportKind::DigitalRepetition);
    ASSERT_NE(w.intervalCombo(), nullptr);
    EXPECT_EQ(w.intervalCombo()->count(), 3);
    EXPECT_EQ(w.intervalCombo()->itemText(2), QStringLiteral("Repetiton (#) 3"));
    // At interval 1 each row covers one repetition, so both ends of the label are the same number
    // and the averages are the recorded peak and mean.
    EXPECT_EQ(copyAllText(w.list().report()), "Repetition  Max Force  Mean Force  \r\n"
                                              "(#)  (N)  (N)  \r\n"
                                              "       1 -       1   800   500\r\n"
                                              "       2 -       2   801   501\r\n"
                                              "       3 -       3   802   502\r\n");
}

TEST(IntervalCombo, ReaveragesAndIsKeptWhenDigitalIsChosenAgain)
{
    Window w;
    recordForceTest(w.state->test, kMaxSamples);
    w.run(cmd::Digital);
    QComboBox* combo = w.intervalCombo();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), kMaxSamples);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(combo->itemText(kMaxSamples - 1), QStringLiteral("Time (ms) 61000"));
    EXPECT_EQ(w.list().model()->rowCount(), kMaxSamples);

    w.chooseInterval(9);
    // 61000 samples at 10 a row make 6100 rows, and row 1 covers samples 11 to 20.
    EXPECT_EQ(w.list().model()->rowCount(), kMaxSamples / 10);
    EXPECT_EQ(w.list().report().cell(1, 0), "      11 -      20");
    w.run(cmd::Digital); // shown already: nothing changes
    EXPECT_EQ(w.list().model()->rowCount(), kMaxSamples / 10);
    EXPECT_EQ(w.intervalCombo()->currentIndex(), 9);

    // Shown anew, the report starts again at interval 1.
    w.run(cmd::CurveGraph);
    w.run(cmd::Digital);
    EXPECT_EQ(w.list().model()->rowCount(), kMaxSamples);
    EXPECT_EQ(w.intervalCombo()->currentIndex(), 0);
}

TEST(IntervalCombo, OutsideTheIntervalReportsIsAnInternalError)
{
    Window w;
    loadJump(w);
    w.run(cmd::Summary);
    // Has to exist before the command, as it answers the message box that would otherwise wait for
    // a user.
    MessageBoxAnswerer answerer;
    // Sent straight to the view, because Summary has no bar and so no combo box to use. The
    // command counts as handled, but it shows the message and leaves the list empty.
    EXPECT_TRUE(w.frame.view()->onCommand(bar::IntervalCombo));
    EXPECT_EQ(answerer.texts, QStringList{QStringLiteral("Internal error: nInterv")});
    EXPECT_EQ(w.list().model()->rowCount(), 0);
    EXPECT_EQ(w.list().model()->columnCount(), 0);
}

TEST(Copy, WithoutASelectionSaysSoAndLeavesTheClipboard)
{
    Window w;
    recordForceTest(w.state->test, 20);
    w.run(cmd::Digital);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    MessageBoxAnswerer answerer;
    w.click(bar::Copy);
    EXPECT_EQ(answerer.texts, QStringList{QStringLiteral("No items were selected!")});
    EXPECT_EQ(answerer.captions, QStringList{QStringLiteral("tensa42 - vigor42")});
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST(Copy, SelectedRowsInRowOrder)
{
    Window w;
    recordForceTest(w.state->test, 20);
    w.run(cmd::Digital);
    auto* selection = w.list().selectionModel();
    // Row 7 is selected first, yet row 3 must be copied first. Labels are one higher than rows and
    // samples start at 100, hence 4 with 103 and 8 with 107.
    for (int row : {7, 3})
        selection->select(w.list().model()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w.click(bar::Copy);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Time interval  Force  \r\n"
                                                                "(ms)  (N)  \r\n"
                                                                "       4 -       4   103\r\n"
                                                                "       8 -       8   107\r\n"));
}

TEST(Copy, AllOfAnEmptyListIsTheHeader)
{
    Window w;
    // A test without samples still brings up the report: both header lines are kept and copied,
    // with no rows.
    recordForceTest(w.state->test, 0);
    w.run(cmd::Digital);
    EXPECT_EQ(w.list().model()->rowCount(), 0);
    w.click(bar::CopyAll);
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("Time interval  Force  \r\n(ms)  (N)  \r\n"));
}

TEST(ExportXml, WritesTheWorkbookAndOpensIt)
{
    Window w;
    recordForceTest(w.state->test, 25);
    w.state->subject.name = "Ana";
    w.state->test.startTime = 1704164645;
    w.run(cmd::Digital);
    w.chooseInterval(9);

    // A stand-in Calc on PATH notes the file it is asked to open.
    TempDir bin{"tensa42-bin"};
    const std::string seen = bin.file("seen.txt");
    // Writes under another name and then renames, so that seen.txt exists only once it is
    // complete. mv has its full path because PATH will hold nothing but this directory, and echo
    // is built into the shell.
    writeFileBytes(bin.file("localc"), "#!/bin/sh\necho \"$1\" > '" + seen + ".part'\n/bin/mv '" +
                                           seen + ".part' '" + seen + "'\n");
    std::filesystem::permissions(bin.file("localc"), std::filesystem::perms::owner_all);
    const QByteArray savedPath = qgetenv("PATH");
    // PATH is replaced, not extended, so that an installed localc is not found instead. It is put
    // back right after the click, so the program has to be looked up within the click.
    qputenv("PATH", QByteArray::fromStdString(bin.path().string()));
    w.click(bar::ExportXml);
    qputenv("PATH", savedPath);

    const std::string path = w.tmp.file("noname.xml");
    EXPECT_EQ(readFileBytes(path),
              spreadsheetBytes(w.list().report(), "Ana", w.state->test.startTime));
    EXPECT_EQ(w.list().model()->rowCount(), 3);
    // The program runs on its own after the click returns, so its file may appear later.
    EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(seen); }));
    EXPECT_EQ(readFileBytes(seen), path + "\n");
}

} // namespace
