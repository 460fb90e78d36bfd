// tensa42-cli render on another plate's export: its curve at its own rate with the phases, and
// its analysis's printed page, as a user writes them.

#ifndef TENSA42_CLI_PATH
#define TENSA42_CLI_PATH "tensa42-cli"
#endif
#include "../run_cli.h"

#include "core/datafiles/force_export.h"
#include "core/render/trace_graph.h"
#include "core/reports/export_report.h"
#include "core/sim/simulated_trace.h"
#include "gui/toolkit/picture_writer.h"

#include "temp_dir.h"

#include <QImage>
#include <gtest/gtest.h>

#include <string>

namespace {

class ExportRender : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        TraceSimOptions o;
        o.rateHz = 2000;
        o.twoPlates = true;
        o.leftShare = 0.45;
        const SimulatedTrace sim =
            simulateTrace({Activity::stand(70.0, 2.0), Activity::countermovementJump(0.3),
                           Activity::stand(70.0, 1.0)},
                          o);
        path = tmp.file("two plates.txt");
        writeFileBytes(path, traceText(sim.trace, true));
    }

    TempDir tmp;
    std::string path;
};

TEST_F(ExportRender, TheCurveIsTheTraceGraphWithThePhasesOfItsAnalysis)
{
    const std::string out = tmp.file("curve.png");
    const CliOutput r =
        runCli("render " + shellQuoted(path) + " --view curve -o " + shellQuoted(out));
    ASSERT_EQ(r.status, 0) << r.out;
    const QImage picture(QString::fromStdString(out));
    ASSERT_EQ(picture.size(), QSize(940, 420));

    // The same drawing in this process, from the same reading and analysis.
    const ExportReading reading = readForceExport(readFileBytes(path), {});
    ASSERT_TRUE(reading.ok) << reading.message;
    const ExportTrial& trial = reading.trials[0];
    TraceGraphInput input;
    input.trace = &trial.trace;
    input.title = exportTitle("two plates.txt", trial);
    input.subtitle = exportSubtitle(trial);
    input.phases = analyzeTest(trial.trace, TestType::Countermovement, AnalysisOptions{}).phases;
    ASSERT_EQ(input.phases.size(), 4u);
    const QImage expected = QImage::fromData(
        pictureBytes(PictureFormat::Png, 940, 420, [&](DrawSurface& surface, const SurfaceRect&) {
            (void)drawTraceGraph(surface, input, {10, 8, 930, 412});
        }));
    EXPECT_TRUE(picture.convertToFormat(QImage::Format_RGB32) ==
                expected.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(input.title, "two plates.txt: 2000 Hz, two plates");

    // As a user sees it: the three curves' colours and the phases' lines are there.
    int total = 0, left = 0, right = 0, phase = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            auto is = [&](Rgb c) { return qRed(p) == c.r && qGreen(p) == c.g && qBlue(p) == c.b; };
            total += is(kTraceTotalColour);
            left += is(kTraceLeftColour);
            right += is(kTraceRightColour);
            phase += is(kTracePhaseColour);
        }
    EXPECT_GT(total, 500);
    EXPECT_GT(left, 500);
    EXPECT_GT(right, 500);
    EXPECT_GT(phase, 4 * 250);
}

TEST_F(ExportRender, TheAnalysisPageNamesTheExportAndItsMapping)
{
    const std::string out = tmp.file("jump.pdf");
    const CliOutput r =
        runCli("render " + shellQuoted(path) + " --view jump -o " + shellQuoted(out));
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string text = runShell("pdftotext " + shellQuoted(out) + " -", false).out;
    for (const char* line : {"Jump height (take-off velocity)", "Name: two plates.txt", "Export",
                             "Read as: left=2 \"left (N)\"", "Read as: rate=2000 Hz (time column)"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

    struct Refused
    {
        std::string arguments;
        int status;
        const char* says;
    };
    for (const Refused& c : {Refused{"--view digital --page -o " + tmp.file("d.pdf"), 1,
                                     "the others are of the program's own recordings"},
                             Refused{"--view curve --visible 0 100 -o " + tmp.file("c.png"), 2,
                                     "an export's curve takes --phases"},
                             Refused{"--view curve --trial 3 -o " + tmp.file("c.png"), 1,
                                     "--trial 3: the file holds one trial"}}) {
        const CliOutput refused = runCli("render " + shellQuoted(path) + " " + c.arguments);
        EXPECT_EQ(refused.status, c.status) << c.arguments << "\n" << refused.out;
        EXPECT_NE(refused.out.find(c.says), std::string::npos) << c.arguments << "\n"
                                                               << refused.out;
    }
}

} // namespace
