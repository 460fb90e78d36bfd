// The soak run (scripts/soak.sh; disabled in the suite): force and power tests on the simulated
// plate, every report, Copy All, Export xml and Save, over and over through the main window,
// with the memory in use printed every minute. Fails on any error or when the memory grows by
// more than TENSA42_SOAK_MARGIN_MB (default 4) after the first minute.
//
// TENSA42_SOAK_MINUTES (default 5) and TENSA42_SOAK_PACE (readings per ms, default 6: five
// minutes then carry the readings of half an hour at the plate's pace).

#include "plate_bench.h"

#include <QFileDialog>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

double envNumber(const char* name, double fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::atof(text) : fallback;
}

// Resident memory in KiB, from /proc/self/status.
long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// Saves through the file dialog under name, over the file of the last round.
void answerSave(const QString& name)
{
    whenModal([name](QWidget* w) {
        auto* dlg = qobject_cast<QFileDialog*>(w);
        if (dlg == nullptr)
            return;
        dlg->setOption(QFileDialog::DontConfirmOverwrite);
        typeIntoFileDialog(dlg, name);
    });
}

constexpr int kReports[] = {cmd::Digital,      cmd::BarGraph,     cmd::CurveGraph,
                            cmd::Summary,      cmd::HCalcul,      cmd::DigitalRepetition,
                            cmd::JumpAnalysis, cmd::ForceAnalysis};

} // namespace

TEST(PlateSoak, DISABLED_RepeatedTestsReportsExportsAndSavesKeepTheMemoryFlat)
{
    const double minutes = envNumber("TENSA42_SOAK_MINUTES", 5.0);
    const double pace = envNumber("TENSA42_SOAK_PACE", 6.0);
    const long marginKiB = static_cast<long>(envNumber("TENSA42_SOAK_MARGIN_MB", 4.0) * 1024);

    // A stand-in spreadsheet program, so that Export xml starts nothing real.
    TempDir bin{"tensa42-soak-bin"};
    writeFileBytes(bin.file("localc"), "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(bin.file("localc"), std::filesystem::perms::owner_all);
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(bin.path().string()) + ":" + savedPath);

    Bench b;
    SimulatedPlate plate(b, pace);
    MessageBoxAnswerer answerer; // anything it answers is an error
    const std::string force = b.home.file("soak.t42");
    const std::string power = b.home.file("soak.v42");

    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    const auto elapsedMinutes = [&] {
        return std::chrono::duration<double, std::ratio<60>>(Clock::now() - begin).count();
    };
    int64_t readings = 0;
    int rounds = 0, errors = 0;
    long baseline = -1, peak = 0;
    int nextMinute = 1;
    const auto fail = [&](const char* what) {
        ++errors;
        std::printf("round %d: %s\n", rounds, what);
        std::fflush(stdout);
    };
    const auto reportsAndFiles = [&](const std::string& file) {
        for (int id : kReports) {
            if (!b.enabled(id))
                continue;
            b.frame.runCommand(id);
            // The list reports' bar has Copy All and Export xml.
            for (int button : {bar::CopyAll, bar::ExportXml}) {
                auto* item = b.frame.dialogBar()
                                 ? b.frame.dialogBar()->itemAs<QAbstractButton>(button)
                                 : nullptr;
                if (item != nullptr && b.frame.shownDialogBar() != 0 && item->isEnabled())
                    item->click();
            }
            QApplication::processEvents();
        }
        answerSave(QString::fromStdString(file));
        b.frame.runCommand(cmd::Save);
        if (!b.state->test.saved)
            fail("not saved");
    };

    std::printf("soak: %.1f min at %.1f readings per ms\n", minutes, pace);
    std::printf("minute  rounds  readings  rss_kib\n");
    std::fflush(stdout);
    while (elapsedMinutes() < minutes) {
        ++rounds;
        // A force test of 20 s.
        plate.sim.placeWeight(30.0);
        settle(200);
        answerPerform(false, "20");
        b.frame.runCommand(cmd::Perform);
        if (b.waitForReport(ReportKind::CurveGraph, 120000))
            readings += b.state->test.sampleCount;
        else {
            fail("force test did not end");
            b.clickStop();
        }
        reportsAndFiles(force);

        // A power test of 10 s with a jump in it.
        plate.sim.stand(75.0);
        settle(200);
        bool measured = false;
        answerPower("10", &measured);
        b.frame.runCommand(cmd::PowerExer);
        if (!measured || b.shown() != ReportKind::PowerRunning) {
            fail("power test did not start");
            continue;
        }
        waitFor([&] { return b.run().count > 500; });
        plate.sim.countermovementJump(0.3);
        if (b.waitForReport(ReportKind::CurveGraph, 120000))
            readings += b.state->test.sampleCount;
        else {
            fail("power test did not end");
            b.clickStop();
        }
        reportsAndFiles(power);
        plate.sim.stepOff();

        if (b.link.isOpen())
            fail("link left open");
        if (!answerer.texts.isEmpty()) {
            for (const QString& text : answerer.texts)
                std::printf("round %d: message \"%s\"\n", rounds, qPrintable(text));
            errors += static_cast<int>(answerer.texts.size());
            answerer.texts.clear();
        }
        if (elapsedMinutes() >= nextMinute) {
            const long rss = residentKiB();
            if (baseline < 0)
                baseline = rss; // after the first minute's warm-up
            peak = std::max(peak, rss);
            std::printf("%6d  %6d  %8lld  %7ld\n", nextMinute, rounds,
                        static_cast<long long>(readings), rss);
            std::fflush(stdout);
            ++nextMinute;
        }
    }
    qputenv("PATH", savedPath);
    const long last = residentKiB();
    const double streamed = elapsedMinutes() * pace; // minutes at the plate's pace
    std::printf("end: %d rounds, %lld readings recorded, %.1f min of the plate's stream, "
                "rss %ld KiB after warm-up, %ld KiB peak, %ld KiB at the end, %d errors\n",
                rounds, static_cast<long long>(readings), streamed, baseline, std::max(peak, last),
                last, errors);
    EXPECT_EQ(errors, 0);
    ASSERT_GT(baseline, 0) << "shorter than a minute";
    EXPECT_LE(std::max(peak, last) - baseline, marginKiB);
}
