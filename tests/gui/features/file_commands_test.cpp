// Open Force, Open Power and Save through their file dialogs, driven as a user does.

#include "cli/run_cli.h"
#include "core/acquisition/device_link.h"
#include "core/acquisition/sample_decoder.h"
#include "core/datafiles/data_file.h"
#include "core/render/trace_graph.h"
#include "core/sim/simulated_trace.h"
#include "gui/app/main_view.h"
#include "gui/app/main_window.h"
#include "gui/features/export_window.h"
#include "gui/features/file_commands.h"
#include "gui/resources/resource_ids.h"
#include "gui/toolkit/command_table.h"
#include "store/recording_sidecar.h"

#include "../app/modal_helpers.h"
#include "temp_dir.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTest>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

struct Window
{
    Window()
    {
        paths.dataDirectory = QString::fromStdString(tmp.file("DATA"));
        std::filesystem::create_directory(tmp.file("DATA"));
        frame.show();
    }
    std::string data(const std::string& name) const { return tmp.file("DATA/" + name); }

    TempDir tmp{"tensa42-files-ui"};
    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    AppPaths paths;
    SampleDecoder decoder{state->test, state->calibration};
    DeviceLink link{decoder};
    MainWindow frame{*state, paths, link};
};

void recordForceTest(TestRecord& test, int32_t n, int32_t first)
{
    test.kind = TestKind::Force;
    test.sampleCount = n;
    for (int32_t i = 0; i < n; ++i)
        test.samples[static_cast<size_t>(i)] = first + i;
    test.idle = true;
    test.dataPresent = true;
    test.saved = false;
}

// What a file dialog offered, and the answer given to it.
struct DialogSeen
{
    bool shown = false;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QStringList filters;
    QString suffix;
    QString directory;
    QStringList proposed;
};

// Answers the next file dialog: chooses name (relative to the dialog's folder or absolute), or
// cancels when name is empty. then runs after the answer is set up, before the dialog closes.
void answerFileDialog(DialogSeen& seen, const QString& name, std::function<void()> then = {})
{
    whenModal([&seen, name, then](QWidget* w) {
        auto* dlg = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dlg, nullptr);
        seen.shown = true;
        seen.mode = dlg->acceptMode();
        seen.filters = dlg->nameFilters();
        seen.suffix = dlg->defaultSuffix();
        seen.directory = dlg->directory().absolutePath();
        seen.proposed = dlg->selectedFiles();
        if (then)
            then();
        if (name.isEmpty()) {
            dlg->reject();
            return;
        }
        EXPECT_TRUE(typeIntoFileDialog(dlg, name)) << name.toStdString();
    });
}

TEST(FileCommands, SaveThenOpenForceThroughTheDialogs)
{
    Window w;
    recordForceTest(w.state->test, 300, 1000);
    w.state->subject.name = "Ana";

    DialogSeen save;
    answerFileDialog(save, QStringLiteral("first")); // no extension typed
    w.frame.runCommand(cmd::Save);
    ASSERT_TRUE(save.shown);
    EXPECT_EQ(save.mode, QFileDialog::AcceptSave);
    EXPECT_EQ(save.filters, QStringList{QStringLiteral("Tensa42 Files (*.t42)")});
    EXPECT_EQ(save.suffix, QStringLiteral("t42"));
    EXPECT_EQ(save.directory, w.paths.dataDirectory);
    const std::string path = w.data("first.t42");
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(w.state->test.saved);
    EXPECT_EQ(w.paths.currentDataPath.toStdString(), path);

    // Something else in memory, then the file back.
    w.state->subject.name = "Bo";
    recordForceTest(w.state->test, 10, 5);
    w.state->test.saved = true;
    w.frame.runCommand(cmd::Digital);
    DialogSeen open;
    answerFileDialog(open, QString::fromStdString(path));
    w.frame.runCommand(cmd::OpenForce);
    ASSERT_TRUE(open.shown);
    EXPECT_EQ(open.mode, QFileDialog::AcceptOpen);
    EXPECT_EQ(open.filters, QStringList{QStringLiteral("Tensa42 Files (*.t42)")});
    EXPECT_EQ(w.state->subject.name, "Ana");
    EXPECT_EQ(w.state->test.sampleCount, 300);
    EXPECT_EQ(w.state->test.samples[299], 1299);
    EXPECT_TRUE(w.state->test.dataPresent);
    EXPECT_EQ(w.paths.currentDataPath.toStdString(), path);
    // The test's curves are shown, with their bar, instead of an empty view.
    EXPECT_EQ(w.frame.view()->reportKind(), ReportKind::CurveGraph);
    EXPECT_EQ(w.frame.shownDialogBar(), bar::Curve);
    w.frame.commands()->refresh();
    auto enabled = [&](int id) { return w.frame.commands()->action(id)->isEnabled(); };
    EXPECT_TRUE(enabled(cmd::Digital));
    EXPECT_TRUE(enabled(cmd::CurveGraph));
    EXPECT_FALSE(enabled(cmd::Summary));
    EXPECT_FALSE(enabled(cmd::DigitalRepetition));

    // Saving now proposes the opened file.
    DialogSeen again;
    answerFileDialog(again, QString());
    w.frame.runCommand(cmd::Save);
    ASSERT_EQ(again.proposed.size(), 1);
    EXPECT_EQ(again.proposed.front().toStdString(), path);
}

TEST(FileCommands, UnsavedDataQuestionYesThenACancelledSaveStillOpens)
{
    Window w;
    auto jump = std::make_unique<TestRecord>();
    jump->kind = TestKind::Power;
    jump->bodyMass = 60.0f;
    jump->sampleCount = 2000;
    for (int32_t i = 0; i < 2000; ++i)
        jump->samples[static_cast<size_t>(i)] = i < 1000 ? 588 : (i < 1300 ? 0 : 700);
    SubjectInfo subject;
    ASSERT_TRUE(saveTestFile(w.data("jump.v42"), subject, *jump).ok);

    recordForceTest(w.state->test, 100, 1);
    MessageBoxAnswerer yes(QMessageBox::Yes);
    DialogSeen save, open;
    answerFileDialog(save, QString(),
                     [&] { answerFileDialog(open, QString::fromStdString(w.data("jump.v42"))); });
    w.frame.runCommand(cmd::OpenPower);
    EXPECT_EQ(yes.texts, QStringList{QStringLiteral("Data not saved. Save?")});
    EXPECT_EQ(save.mode, QFileDialog::AcceptSave);
    ASSERT_TRUE(open.shown);
    EXPECT_EQ(open.filters, QStringList{QStringLiteral("Vigor42 Files (*.v42)")});
    EXPECT_EQ(open.suffix, QStringLiteral("v42"));
    EXPECT_EQ(w.state->test.kind, TestKind::Power);
    EXPECT_EQ(w.state->test.sampleCount, 2000);
    w.frame.commands()->refresh();
    EXPECT_TRUE(w.frame.commands()->action(cmd::Summary)->isEnabled());

    // Save proposes the opened power file, as a power file.
    DialogSeen save2;
    answerFileDialog(save2, QString());
    w.frame.runCommand(cmd::Save);
    EXPECT_EQ(save2.filters, QStringList{QStringLiteral("Vigor42 Files (*.v42)")});
    ASSERT_EQ(save2.proposed.size(), 1);
    EXPECT_EQ(save2.proposed.front().toStdString(), w.data("jump.v42"));

    // Saved by the load: the next Open asks nothing.
    MessageBoxAnswerer none;
    DialogSeen cancelled;
    answerFileDialog(cancelled, QString());
    w.frame.runCommand(cmd::OpenForce);
    EXPECT_TRUE(cancelled.shown);
    EXPECT_TRUE(none.texts.isEmpty());
}

TEST(FileCommands, CancelledOrRefusedOpenLeavesTheTestAsItWas)
{
    struct Case
    {
        const char* what;
        std::string file;  // empty: cancel the dialog
        std::string bytes; // written to file first, unless empty
        const char* message;
    };
    const Case cases[] = {
        {"cancelled", "", "", nullptr},
        {"no such file", "missing.v42", "", "Error opening file"},
        {"wrong magic", "other.v42", std::string("\x0c") + "tensa42_V1.0" + std::string(40, '\0'),
         "Incompatible data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        recordForceTest(w.state->test, 50, 7);
        w.state->test.saved = true;
        w.paths.currentDataPath = QStringLiteral("/somewhere/before.t42");
        w.frame.runCommand(cmd::Digital);
        if (!c.bytes.empty())
            writeFileBytes(w.data(c.file), c.bytes);

        MessageBoxAnswerer ok;
        DialogSeen open;
        answerFileDialog(open, c.file.empty() ? QString() : QString::fromStdString(w.data(c.file)));
        w.frame.runCommand(cmd::OpenPower);
        ASSERT_TRUE(open.shown);
        if (c.message)
            EXPECT_EQ(ok.texts, QStringList{QString::fromLatin1(c.message)});
        else
            EXPECT_TRUE(ok.texts.isEmpty());
        EXPECT_EQ(w.state->test.kind, TestKind::Force);
        EXPECT_EQ(w.state->test.sampleCount, 50);
        EXPECT_EQ(w.state->test.samples[49], 56);
        EXPECT_EQ(w.paths.currentDataPath, QStringLiteral("/somewhere/before.t42"));
        EXPECT_EQ(w.frame.view()->reportKind(), ReportKind::Digital);
    }
}

// Save proposes the name every trial gets: the subject's folder in the data folder, the date and
// time and the test, with the extension of its kind (a cancel leaves no empty folder behind);
// Ctrl+S saves; the caption names the file and marks it while unsaved.
TEST(FileCommands, SaveProposesANameAndTheCaptionFollows)
{
    qputenv("TZ", "UTC");
    Window w;
    EXPECT_EQ(w.frame.windowTitle(), QStringLiteral("Sarvatek - tensa42"));
    // The last file was a power test's; the new force test is not that file.
    w.paths.currentDataPath = QString::fromStdString(w.data("old.v42"));
    recordForceTest(w.state->test, 300, 1000);
    w.state->test.startTime = 1704164645; // 2024-01-02 03:04:05
    w.state->subject.name = "Ana M. Berg";
    w.frame.runCommand(cmd::ResetView);
    EXPECT_EQ(w.frame.windowTitle(), QStringLiteral("Untitled* - tensa42"));

    DialogSeen save;
    answerFileDialog(save, QString()); // cancelled
    w.frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.frame));
    QTest::keyClick(w.frame.view(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(save.shown);
    EXPECT_EQ(save.directory, w.paths.dataDirectory);
    const QString proposed =
        QString::fromStdString(w.data("Ana M. Berg/2024-01-02_03-04-05_force.t42"));
    EXPECT_EQ(save.proposed, QStringList{proposed});
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(proposed).path()));
    EXPECT_FALSE(w.state->test.saved);
    DialogSeen typed;
    answerFileDialog(typed, QStringLiteral("trial"));
    w.frame.runCommand(cmd::Save);
    EXPECT_TRUE(w.state->test.saved);
    EXPECT_EQ(w.frame.windowTitle(), QStringLiteral("trial.t42 - tensa42"));

    // A new test accepted as proposed: the athlete's folder is made for it.
    w.state->test.startTime += 60;
    w.state->test.saved = false;
    const QString next =
        QString::fromStdString(w.data("Ana M. Berg/2024-01-02_03-05-05_force.t42"));
    DialogSeen again;
    answerFileDialog(again, QDir(w.paths.dataDirectory).relativeFilePath(next));
    w.frame.runCommand(cmd::Save);
    EXPECT_EQ(again.proposed, QStringList{next});
    EXPECT_TRUE(QFileInfo::exists(next));
    EXPECT_TRUE(w.state->test.saved);
    EXPECT_EQ(w.frame.windowTitle(), QStringLiteral("2024-01-02_03-05-05_force.t42 - tensa42"));

    // A repetition test opened from its file shows its bars.
    w.state->test.repetitions.count = 2;
    w.state->test.repetitions.peak[0] = 900;
    w.state->test.repetitions.peak[1] = 950;
    SubjectInfo subject;
    ASSERT_TRUE(saveTestFile(w.data("reps.t42"), subject, w.state->test).ok);
    DialogSeen open;
    answerFileDialog(open, QString::fromStdString(w.data("reps.t42")));
    w.frame.runCommand(cmd::OpenForce);
    EXPECT_EQ(w.frame.view()->reportKind(), ReportKind::BarGraph);
    EXPECT_EQ(w.frame.windowTitle(), QStringLiteral("reps.t42 - tensa42"));
}

TEST(FileCommands, SaveThatCannotWriteSaysSo)
{
    Window w;
    recordForceTest(w.state->test, 10, 1);
    MessageBoxAnswerer ok;
    DialogSeen save;
    const std::string path = w.data("gone/x.t42"); // a folder that does not exist
    answerFileDialog(save, QString::fromStdString(path));
    w.frame.runCommand(cmd::Save);
    ASSERT_TRUE(save.shown);
    EXPECT_EQ(ok.texts, QStringList{QStringLiteral("File Save Error")});
    EXPECT_FALSE(w.state->test.saved);
    EXPECT_EQ(w.paths.currentDataPath.toStdString(), path);
}

TEST(FileCommands, ExitWithAnUnsavedTestAsksAndNeverLosesIt)
{
    struct Case
    {
        const char* what;
        bool saved;
        QMessageBox::StandardButton answer;
        const char* saveAs; // nullptr: no save dialog expected; "": cancel it
        bool closes;
    };
    const Case cases[] = {
        {"saved before", true, QMessageBox::Ok, nullptr, true},
        {"No", false, QMessageBox::No, nullptr, true},
        {"Yes, then the save cancelled", false, QMessageBox::Yes, "", false},
        {"Yes, then saved", false, QMessageBox::Yes, "kept", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        recordForceTest(w.state->test, 40, 3);
        w.state->test.saved = c.saved;
        MessageBoxAnswerer answerer(c.answer);
        DialogSeen save;
        if (c.saveAs)
            answerFileDialog(save, QString::fromLatin1(c.saveAs));
        w.frame.runCommand(cmd::Exit);
        EXPECT_EQ(answerer.texts,
                  c.saved ? QStringList{} : QStringList{QStringLiteral("Data not saved. Save?")});
        EXPECT_EQ(save.shown, c.saveAs != nullptr);
        EXPECT_EQ(w.frame.isVisible(), !c.closes);
        EXPECT_EQ(w.state->test.sampleCount, 40);
        if (c.saveAs && *c.saveAs) {
            SubjectInfo subject;
            auto back = std::make_unique<TestRecord>();
            ASSERT_TRUE(loadTestFile(w.data("kept.t42"), TestKind::Force, subject, *back).ok);
            EXPECT_EQ(back->sampleCount, 40);
        }
    }
}

TEST(FileCommands, EndedBySignalKeepsAnUnsavedTestWithoutAsking)
{
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "saved before" : "never saved");
        Window w;
        recordForceTest(w.state->test, 25, 100);
        w.state->test.saved = saved;
        w.state->subject.name = "Ana";
        MessageBoxAnswerer none;
        w.frame.closeWithoutQuestions();
        EXPECT_TRUE(none.texts.isEmpty());
        EXPECT_FALSE(w.frame.isVisible());

        std::vector<std::filesystem::path> kept;
        for (const auto& entry : std::filesystem::directory_iterator(w.data("")))
            kept.push_back(entry.path());
        if (saved) {
            EXPECT_TRUE(kept.empty());
            continue;
        }
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].filename().string().rfind("test-recovered-", 0), 0u);
        EXPECT_EQ(kept[0].extension(), ".t42");
        SubjectInfo subject;
        auto back = std::make_unique<TestRecord>();
        ASSERT_TRUE(loadTestFile(kept[0].string(), TestKind::Force, subject, *back).ok);
        EXPECT_EQ(subject.name, "Ana");
        EXPECT_EQ(back->sampleCount, 25);
        EXPECT_EQ(back->samples[24], 124);
    }
}

// Another plate's export from File > Open recording: its window with the curve, the phases and
// the analysis list at its own rate; the test in memory stays as it was.
TEST(FileCommands, OpenRecordingShowsAnExportInAWindowOfItsOwn)
{
    Window w;
    recordForceTest(w.state->test, 300, 1000);
    w.state->test.saved = true;
    TraceSimOptions o;
    o.rateHz = 2000;
    o.twoPlates = true;
    o.leftShare = 0.44;
    const SimulatedTrace sim =
        simulateTrace({Activity::stand(72.0, 2.0), Activity::countermovementJump(0.29),
                       Activity::stand(72.0, 1.5)},
                      o);
    const std::string path = w.data("lab export.txt");
    writeFileBytes(path, traceText(sim.trace, true));

    DialogSeen open;
    answerFileDialog(open, QString::fromStdString(path));
    w.frame.runCommand(cmd::OpenRecording);
    ASSERT_TRUE(open.shown);
    EXPECT_EQ(open.filters.front(), "Recordings (*.t42 *.v42 *.txt *.csv *.tsv)");
    EXPECT_TRUE(open.filters.contains(QString::fromLatin1(kExportFileFilter)));
    ExportWindow* window = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* e = dynamic_cast<ExportWindow*>(top); e != nullptr && e->isVisible())
                window = e;
        return window != nullptr;
    }));
    EXPECT_EQ(window->windowTitle(), "lab export.txt: 2000 Hz, two plates");
    EXPECT_EQ(w.state->test.sampleCount, 300); // the test in memory is not replaced
    EXPECT_EQ(w.paths.currentDataPath, QString());

    // The analysis list: the jump at the export's rate, and the export's facts below it.
    auto* list = window->findChild<QTableWidget*>(QStringLiteral("exportList"));
    ASSERT_NE(list, nullptr);
    std::map<QString, QString> rows;
    for (int r = 0; r < list->rowCount(); ++r)
        rows[list->item(r, 0)->text()] = list->item(r, 1) ? list->item(r, 1)->text() : QString();
    EXPECT_NEAR(rows.at(QStringLiteral("Jump height (flight time)")).toDouble(),
                sim.jumps[0].height * 100, 0.5);
    EXPECT_EQ(rows.at(QStringLiteral("Sample rate")), "2000");
    EXPECT_EQ(rows.at(QStringLiteral("Plates")), "2");
    EXPECT_EQ(rows.count(QStringLiteral("Read as: rate=2000 Hz (time column)")), 1u);
    EXPECT_EQ(window->result().phases.size(), 4u);

    // The curve shows the plates and the phases.
    auto* graph = window->findChild<QWidget*>(QStringLiteral("exportGraph"));
    ASSERT_NE(graph, nullptr);
    const QImage picture = graph->grab().toImage();
    int left = 0, phase = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            left += c == QColor(kTraceLeftColour.r, kTraceLeftColour.g, kTraceLeftColour.b);
            phase += c == QColor(kTracePhaseColour.r, kTracePhaseColour.g, kTracePhaseColour.b);
        }
    EXPECT_GT(left, 200);
    EXPECT_GT(phase, 200);

    // Another analysis: the list and the phases follow it.
    auto* chooser = window->findChild<QComboBox*>(QStringLiteral("exportAnalysis"));
    ASSERT_NE(chooser, nullptr);
    chooser->setCurrentIndex(chooser->findText(QStringLiteral("Squat jump")));
    EXPECT_EQ(window->analysis(), TestType::Squat);
    EXPECT_EQ(window->result().type, TestType::Squat);

    // The classic reports stand disabled and say why.
    for (const char* name :
         {"classicDigital", "classicSummary", "classich-calcul", "classicResults"}) {
        auto* b = window->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        EXPECT_FALSE(b->isEnabled()) << name;
        EXPECT_TRUE(b->toolTip().contains(QStringLiteral("program's own recordings"))) << name;
    }

    // PDF and Copy carry the curve's page and the list with the mapping.
    const std::string pdf = w.data("export.pdf");
    QString error;
    ASSERT_TRUE(window->savePdf(QString::fromStdString(pdf), error)) << error.toStdString();
    const std::string text = runShell("pdftotext '" + pdf + "' -").out;
    EXPECT_NE(text.find("lab export.txt: 2000 Hz, two plates"), std::string::npos) << text;
    EXPECT_NE(text.find("Read as: left=2 \"left (N)\""), std::string::npos) << text;
    EXPECT_NE(text.find("Page 1 of"), std::string::npos) << text;
    EXPECT_TRUE(window->copyText().contains(QStringLiteral("Read as: unit=N (names)")));
    window->close();
    QApplication::processEvents();

    // A trial of the database opens as the test its sidecar keeps.
    RecordingSidecar kept;
    kept.testType = TestType::Squat;
    QString why;
    ASSERT_TRUE(writeRecordingSidecar(QString::fromStdString(path), kept, why))
        << why.toStdString();
    DialogSeen again;
    answerFileDialog(again, QString::fromStdString(path));
    w.frame.runCommand(cmd::OpenRecording);
    ExportWindow* reopened = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* e = dynamic_cast<ExportWindow*>(top); e != nullptr && e->isVisible())
                reopened = e;
        return reopened != nullptr;
    }));
    EXPECT_EQ(reopened->analysis(), TestType::Squat);
    reopened->close();
}

// A trial of the database from an export of trials side by side opens as that trial, with the
// test its own sidecar keeps, without asking which.
TEST(FileCommands, ATrialOfRunsSideBySideOpensAsItself)
{
    Window w;
    std::string text = "Run #1,,Run #2,\nTime (s),Normal Force (N),Time (s),Normal Force (N)\n";
    for (int i = 0; i < 400; ++i) {
        const std::string t = std::to_string(i / 1000.0);
        text += t + "," + std::to_string(700 + i % 7) + "," + t + "," +
                std::to_string(800 + i % 5) + "\n";
    }
    const std::string path = w.data("runs.csv");
    writeFileBytes(path, text);
    const QString file = QString::fromStdString(path);
    const QString hash = contentHashOf(QByteArray::fromStdString(text));
    RecordingSidecar second;
    second.contentHash = trialKey(hash, 2);
    second.testType = TestType::Squat;
    QString why;
    ASSERT_TRUE(writeRecordingSidecar(file, second, why)) << why.toStdString();

    struct Case
    {
        int trial;
        std::optional<TestType> type;
    };
    MessageBoxAnswerer boxes;
    // Should it ask which trial, Cancel answers, so that the test fails instead of waiting.
    const DialogCanceller asked("exportOptionsDialog");
    for (const Case c : {Case{2, TestType::Squat}, Case{1, std::nullopt}}) {
        SCOPED_TRACE(c.trial);
        const auto opened = readExportForOpening(&w.frame, file, trialKey(hash, c.trial));
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(opened->trial.mapping.trial, c.trial);
        EXPECT_EQ(opened->trial.mapping.trials, 2);
        EXPECT_EQ(opened->trial.trace(0), c.trial == 1 ? 700.0 : 800.0);
        EXPECT_EQ(opened->testType, c.type);
    }
    EXPECT_FALSE(asked.seen);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('\n').toStdString();
}

// An export whose rate the file does not say: asked for, with the reader's message.
TEST(FileCommands, AnExportThatLeavesItsRateOpenAsksForIt)
{
    Window w;
    TraceSimOptions o;
    o.rateHz = 1200;
    const SimulatedTrace sim =
        simulateTrace({Activity::stand(70.0, 2.0), Activity::countermovementJump(0.25),
                       Activity::stand(70.0, 1.0)},
                      o);
    const std::string path = w.data("plain.txt");
    writeFileBytes(path, traceText(sim.trace, false));
    QString told;
    DialogSeen open;
    answerFileDialog(open, QString::fromStdString(path), [&told] {
        whenModal([&told](QWidget* dlg) {
            ASSERT_EQ(dlg->objectName(), "exportOptionsDialog");
            told = dlg->findChild<QLabel*>(QStringLiteral("exportMessage"))->text();
            dlg->findChild<QLineEdit*>(QStringLiteral("exportRate"))
                ->setText(QStringLiteral("1200"));
            static_cast<QDialog*>(dlg)->accept();
        });
    });
    w.frame.runCommand(cmd::OpenRecording);
    ASSERT_TRUE(open.shown);
    EXPECT_NE(told.indexOf(QStringLiteral("give the Sample rate")), -1) << told.toStdString();
    ExportWindow* window = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* e = dynamic_cast<ExportWindow*>(top); e != nullptr && e->isVisible())
            window = e;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->trial().trace.rateHz(), 1200.0);
    EXPECT_EQ(window->trial().mapping.rateSource, RateSource::Option);
    window->close();
}

} // namespace
