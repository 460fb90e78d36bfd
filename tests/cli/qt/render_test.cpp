// tensa42-cli render: the pictures are exactly what the view draws, and bad options are refused.

#ifndef TENSA42_CLI_PATH
#define TENSA42_CLI_PATH "tensa42-cli"
#endif
#include "../run_cli.h"

#include "core/analysis/kinematics.h"
#include "core/analysis/test_analysis.h"
#include "core/datafiles/data_file.h"
#include "core/measurement/configuration.h"
#include "core/render/bar_selection.h"
#include "core/render/curve_view_controls.h"
#include "core/render/view_drawing.h"
#include "gui/toolkit/painter_surface.h"

#include "temp_dir.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>

namespace {

// The picture as the view draws it in this process, for comparison with the tool's.
QImage viewPicture(const ViewState& view, const TestRecord& test, const AppSettings& settings,
                   const SubjectInfo& subject)
{
    // The size must be that of the tool's picture, since images of different sizes never compare
    // equal. A new QImage holds undefined pixels, which is why it is filled with white before
    // drawing.
    QImage image(940, 420, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    {
        // The inner block ends the surface while the painter it draws with still exists.
        PainterSurface surface(painter, defaultViewFont());
        const ViewContents contents{&view, &test, &settings, &subject};
        (void)drawView(surface, contents);
    }
    return image;
}

class Render : public ::testing::Test
{
  protected:
    // A countermovement-like jump of 68 kg.
    std::string saveJump()
    {
        auto t = std::make_unique<TestRecord>();
        t->kind = TestKind::Power;
        t->bodyMass = 68.0f;
        // The second number is newtons per count: the loop below divides the force by 0.25, so the
        // standing weight of 667.08 N is stored as 2668.
        t->calibration = {100.0f, 0.25f};
        t->sampleCount = 3000;
        for (int32_t i = 0; i <= 3000; ++i) {
            const double x = (i - 1200) / 150.0;
            // 667.08 N is 68 kg times 9.81, matching the stored body mass. Around sample 1200 the
            // factor dips and then rises, from about 410 N near sample 1094 to about 925 N near
            // 1306. From sample 1600 the force is 0, so the jumper is in the air until the end.
            const double force = i < 1600 ? 667.08 * (1.0 + 0.9 * x * std::exp(-x * x)) : 0.0;
            t->samples[static_cast<size_t>(i)] = static_cast<int32_t>(force / 0.25);
        }
        // Sets the fixture's subject, which viewPicture later draws from. The comparison needs the
        // same name that was saved in the file.
        subject.name = "Ana Novak";
        const std::string path = tmp.file("jump.v42");
        EXPECT_TRUE(saveTestFile(path, subject, *t).ok);
        return path;
    }

    std::string saveRepetitions(int32_t count)
    {
        auto t = std::make_unique<TestRecord>();
        t->calibration = {100.0f, 1.0f};
        t->sampleCount = 2000;
        for (int32_t i = 0; i <= 2000; ++i)
            t->samples[static_cast<size_t>(i)] = 500 + (i % 400);
        t->repetitions.count = count;
        for (int32_t j = 0; j < count; ++j) {
            // Both values grow with j, so the bars differ in height: the fourth pair (j = 3) has a
            // peak of 1450 and a mean of 750.
            t->repetitions.peak[static_cast<size_t>(j)] = 1000 + 150 * j;
            t->repetitions.mean[static_cast<size_t>(j)] = 600 + 50 * j;
        }
        const std::string path = tmp.file("reps.t42");
        EXPECT_TRUE(saveTestFile(path, subject, *t).ok);
        return path;
    }

    // Reads the record back from the file the tool also reads, so whatever the file format does to
    // the values affects both pictures alike.
    std::unique_ptr<TestRecord> load(const std::string& path, TestKind kind)
    {
        auto t = std::make_unique<TestRecord>();
        SubjectInfo s;
        EXPECT_TRUE(loadTestFile(path, kind, s, *t).ok);
        return t;
    }

    // Runs the tool and loads what it wrote. After a failure the image may be null, and the
    // comparisons that follow then fail as well. The path is passed without quotes, so it must
    // hold no blanks.
    QImage rendered(const std::string& options, const std::string& name = "out.png")
    {
        const std::string out = tmp.file(name);
        const CliOutput r = runCli("render " + options + " -o " + out);
        EXPECT_EQ(r.status, 0) << r.out;
        return QImage(QString::fromStdString(out));
    }

    // A new folder for every test, as gtest builds the fixture anew each time.
    TempDir tmp;
    SubjectInfo subject;
};

TEST_F(Render, CurveViewIsTheViewsPicture)
{
    const std::string path = saveJump();
    const QImage picture =
        rendered(path + " --view curve --y1 F --y2 v --results 900 1700 150 --cursors 1000 1500");
    // ASSERT, because the pixel reads below use fixed positions that must lie inside the picture.
    ASSERT_EQ(picture.size(), QSize(940, 420));

    auto test = load(path, TestKind::Power);
    AppSettings settings;
    settings.y2Quantity = static_cast<int32_t>(Quantity::v);
    ViewState view;
    openCurveGraph(view, *test, settings);
    view.reportKind = ReportKind::CurveGraph;
    // The order mirrors the tool's: showResults takes its range from the cursors, so they stand at
    // 900 and 1700 for the call and move to 1000 and 1500 afterwards. Setting the final cursors
    // first would give results for the wrong range.
    view.cursorLeft = 900;
    view.cursorRight = 1700;
    (void)showResults(view, *test, "150");
    view.cursorLeft = 1000;
    view.cursorRight = 1500;
    const QImage expected = viewPicture(view, *test, settings, subject);
    // A loaded PNG may come in another pixel format, and images in different formats do not
    // compare equal, so it is converted first.
    EXPECT_TRUE(picture.convertToFormat(QImage::Format_RGB32) == expected);

    // As a user sees it: the frame's left edge is black, the cursors black lines, and the
    // result rows right of the graph are there (dark pixels beyond x = 730).
    EXPECT_EQ(picture.pixel(60, 200), qRgb(0, 0, 0));
    // The graph is 620 pixels wide from x = 60 and now shows samples 900 to 1700. Sample 1000 lies
    // 100 * 0.775 = 77.5 pixels in, cut to 77, so the cursor is at x = 137.
    const int xl = 60 + static_cast<int>((1000 - 900) * (620.0 / 800));
    EXPECT_EQ(picture.pixel(xl, 200), qRgb(0, 0, 0));
    int dark = 0;
    for (int y = 150; y < 330; ++y)
        for (int x = 730; x < 930; ++x)
            dark += qGray(picture.pixel(x, y)) < 128;
    EXPECT_GT(dark, 200);
}

// The phases one analysis found, marked as the program marks them after Jump analysis.
TEST_F(Render, PhasesAreMarkedAsAfterTheAnalysis)
{
    const std::string path = saveJump();
    // An empty home, so the tool analyses with the default settings that AnalysisOptions{} gives
    // here.
    const TempDir home("tensa42-render-home");
    const QImage picture =
        rendered(path + " --view curve --phases cmj --home " + home.path().string());

    auto test = load(path, TestKind::Power);
    const AppSettings settings;
    ViewState view;
    openCurveGraph(view, *test, settings);
    view.reportKind = ReportKind::CurveGraph;
    // Drawn before the phases are set. The last check needs it to show that the marks change the
    // picture, since two unmarked pictures would also be equal to each other.
    const QImage unmarked = viewPicture(view, *test, settings, subject);
    view.phases = analyzeTest(*test, TestType::Countermovement, AnalysisOptions{}).phases;
    ASSERT_FALSE(view.phases.empty());
    EXPECT_TRUE(picture.convertToFormat(QImage::Format_RGB32) ==
                viewPicture(view, *test, settings, subject));
    EXPECT_FALSE(picture.convertToFormat(QImage::Format_RGB32) == unmarked);
}

TEST_F(Render, WholeRecordCurvesAreBlueAndRed)
{
    const std::string path = saveJump();
    const QImage picture = rendered(path + " --view curve --y2 h");
    int blue = 0;
    int red = 0;
    // The region starts one pixel right of the frame line at x = 60 and stops before the right
    // edge at 680. Exact colours are counted, so pixels blended by smoothing do not add to the
    // sums.
    for (int y = 150; y < 350; ++y)
        for (int x = 61; x < 680; ++x) {
            blue += picture.pixel(x, y) == qRgb(0, 0, 255);
            red += picture.pixel(x, y) == qRgb(255, 0, 0);
        }
    EXPECT_GT(blue, 300);
    EXPECT_GT(red, 300);
}

TEST_F(Render, BarViewWithTheSelectedPairInRed)
{
    const std::string path = saveRepetitions(6);
    const QImage picture = rendered(path + " --view bar --select 4");
    auto test = load(path, TestKind::Force);
    AppSettings settings;
    ViewState view;
    openBarGraph(view);
    view.reportKind = ReportKind::BarGraph;
    // The option counts from 1 and the view from 0, so --select 4 is index 3.
    view.selectedRepetition = 3;
    EXPECT_TRUE(picture.convertToFormat(QImage::Format_RGB32) ==
                viewPicture(view, *test, settings, subject));
    // Inside the fourth pair's peak bar, just above the base line.
    const int x = 60 + static_cast<int>(4 * (620.0 / 7));
    // Six pairs divide the 620 pixels into seven steps of about 88.6. The fourth is centred at 60
    // + 354 = 414, and 5 pixels to the left falls into its peak bar. The first pair, probed at x =
    // 143, must stay blue.
    EXPECT_EQ(picture.pixel(x - 5, 345), qRgb(255, 0, 0));
    EXPECT_EQ(picture.pixel(60 + static_cast<int>(620.0 / 7) - 5, 345), qRgb(0, 0, 255));
}

TEST_F(Render, ConfigurationFileGivesTheAxes)
{
    const std::string path = saveJump();
    AppSettings settings;
    settings.axes.set(Quantity::F, {0, 2000, 250});
    settings.y2Quantity = static_cast<int32_t>(Quantity::P);
    const std::string config = tmp.file("tensa42.cfg");
    // Writes the axes and the second quantity to the file that --config reads; the same settings
    // object then draws the expected picture.
    ASSERT_TRUE(saveConfiguration(config, settings, Calibration{}));
    const QImage picture = rendered(path + " --view curve --config " + config);

    auto test = load(path, TestKind::Power);
    ViewState view;
    openCurveGraph(view, *test, settings);
    view.reportKind = ReportKind::CurveGraph;
    EXPECT_TRUE(picture.convertToFormat(QImage::Format_RGB32) ==
                viewPicture(view, *test, settings, subject));
    ViewState defaults;
    AppSettings defaultSettings;
    openCurveGraph(defaults, *test, defaultSettings);
    defaults.reportKind = ReportKind::CurveGraph;
    // Without this check the test would also pass if both sides ignored the configuration.
    EXPECT_FALSE(picture.convertToFormat(QImage::Format_RGB32) ==
                 viewPicture(defaults, *test, defaultSettings, subject));
}

TEST_F(Render, FitDrawsTheVisibleDataOnFittedAxes)
{
    const std::string path = saveJump();
    const QImage picture = rendered(path + " --view curve --visible 1000 1500 --fit");

    auto test = load(path, TestKind::Power);
    AppSettings settings;
    ViewState view;
    openCurveGraph(view, *test, settings);
    view.reportKind = ReportKind::CurveGraph;
    // Giving a visible range also moves the cursors to its two ends, so both pairs are set here.
    view.visibleStart = view.cursorLeft = 1000;
    view.visibleEnd = view.cursorRight = 1500;
    // Has to be drawn before fitAxes, which changes what the next picture is drawn from.
    const QImage unfitted = viewPicture(view, *test, settings, subject);
    (void)fitAxes(view, *test, settings);
    EXPECT_TRUE(picture.convertToFormat(QImage::Format_RGB32) ==
                viewPicture(view, *test, settings, subject));
    EXPECT_FALSE(picture.convertToFormat(QImage::Format_RGB32) == unfitted);
}

TEST_F(Render, SvgAndPdfAreWritten)
{
    const std::string path = saveJump();
    for (const char* name : {"out.svg", "out.pdf"}) {
        const std::string out = tmp.file(name);
        const CliOutput r = runCli("render " + path + " --view curve -o " + out);
        ASSERT_EQ(r.status, 0) << r.out;
        const std::string bytes = readFileBytes(out);
        if (std::string(name) == "out.svg") {
            EXPECT_NE(bytes.find("<svg"), std::string::npos);
            // Finding the axis title as plain text shows that the SVG keeps its lettering as text
            // and not as outlines.
            EXPECT_NE(bytes.find("TIME (ms)"), std::string::npos);
        } else {
            EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
        }
    }
}

// Wrong options give 2, while files that cannot be read, written or drawn in the chosen view give
// 1. The numbers are chosen against the data: the jump has 3000 samples, so a range up to 5000 is
// too long, and the other file has 3 repetitions, so --select 4 is one too many.
TEST_F(Render, BadOptionsAndFilesAreRefused)
{
    const std::string jump = saveJump();
    const std::string reps = saveRepetitions(3);
    const std::string out = tmp.file("refused.png");
    struct Case
    {
        std::string arguments;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {jump + " -o " + out, 2, "--view"},
        {jump + " --view table -o " + out, 2, "unknown view"},
        {jump + " --view digital -o " + out, 2, "printed page"},
        {jump + " --view curve --page -o " + tmp.file("x.svg"), 2, ".pdf or .png"},
        {jump + " --view summary --interval 5 -o " + tmp.file("x.pdf"), 2, "--interval"},
        {jump + " --view curve", 2, "-o"},
        {jump + " --view curve -o " + tmp.file("x.bmp"), 2, ".png, .svg or .pdf"},
        {jump + " --view curve --y1 X -o " + out, 2, "F, a, v, h, P"},
        {jump + " --view curve --cursors 10 -o " + out, 2, "needs 2 values"},
        {jump + " --view curve --cursors 20 10 -o " + out, 2, "0 <= XL <= XR"},
        {jump + " --view curve --visible 100 100 -o " + out, 2, "0 <= A < B"},
        {jump + " --view curve --visible 100 500 --cursors 0 400 -o " + out, 2, "visible range"},
        {jump + " --view curve --results 0 5000 10 -o " + out, 2, "0 <= XL <= XR"},
        {jump + " --view curve --no-correct -o " + out, 2, "--recalc"},
        {jump + " --view curve --select 1 -o " + out, 2, "bar view"},
        {reps + " --view bar --cursors 1 2 -o " + out, 2, "curve view"},
        {reps + " --view bar --phases force -o " + out, 2, "curve view"},
        {jump + " --view curve --phases walk -o " + out, 2, "--phases must be"},
        {reps + " --view bar --select 4 -o " + out, 2, "1 ... 3"},
        {reps + " --view bar --select x -o " + out, 2, "x"},
        {jump + " --view bar -o " + out, 1, "repetition"},
        {tmp.file("missing.v42") + " --view curve -o " + out, 1, ""},
        {jump + " --view curve --config " + tmp.file("none.cfg") + " -o " + out, 1, "config"},
        {jump + " --view curve -o " + tmp.file("no/such/dir.png"), 1, "cannot write"},
    };
    for (const Case& c : cases) {
        const CliOutput r = runCli("render " + c.arguments);
        EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.out;
        // An empty message is found at position 0 of any text, so for the missing data file only
        // the status is tested.
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.arguments << "\n" << r.out;
        // Checked after every case, so a picture left by one refused command would show at once
        // and not be hidden by the next.
        EXPECT_FALSE(std::filesystem::exists(out)) << c.arguments;
    }
}

// A disk that fills up in the middle of a picture: the command fails, saying so, and the picture
// written before stays as it was, with no half file beside it.
TEST_F(Render, APictureNotWrittenWholeLeavesThePreviousOne)
{
    const std::string jump = saveJump();
    struct Case
    {
        const char* name;
        // The two option sets draw different pictures, so equal bytes at the end prove that the
        // old file was kept and not written again.
        const char* before; // the options of the picture there
        const char* after;  // and of the one that does not fit
    };
    const Case cases[] = {
        {"curve.png", "--view curve --y2 v", "--view curve"},
        {"curve.svg", "--view curve --y2 v", "--view curve"},
        {"page.pdf", "--view digital", "--view summary"},
        {"page.png", "--view digital --page", "--view summary --page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder apart from the fixture's, which already holds the recording; the count of one
        // entry below depends on it.
        const TempDir out("tensa42-render-out");
        const std::string path = out.file(c.name);
        const CliOutput first = runCli("render " + jump + " " + c.before + " -o " + path);
        ASSERT_EQ(first.status, 0) << first.out;
        const std::string before = readFileBytes(path);
        // The limit below is 4096 bytes, so pictures of this kind have to be larger than that for
        // the write to be cut off.
        ASSERT_GT(before.size(), 4096u);

        // Files of at most 4 KiB, and the signal that would end the process ignored: the
        // write that reaches the limit fails as on a full disk.
        const CliOutput r = runShell("bash -c \"trap '' XFSZ; ulimit -f 4; exec '" + cliPath() +
                                     "' render " + jump + " " + c.after + " -o " + path + "\"");
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("cannot write " + path), std::string::npos) << r.out;
        EXPECT_TRUE(readFileBytes(path) == before);
        // Counts the entries of the folder: only the earlier picture may be there, so a temporary
        // file left behind would make it two.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

} // namespace
