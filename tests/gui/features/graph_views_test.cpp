// The curve analysis view and the bar graph view in the real main window, driven through the
// dialog bars' controls and the mouse as a user does.

#include "../../core/render/graph_fixture.h"

#include "core/acquisition/device_link.h"
#include "core/acquisition/sample_decoder.h"
#include "core/analysis/kinematics.h"
#include "core/analysis/results.h"
#include "core/measurement/configuration.h"
#include "gui/app/main_view.h"
#include "gui/app/main_window.h"
#include "gui/resources/resource_ids.h"
#include "gui/toolkit/dialog_bar.h"

#include "temp_dir.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// A complete application around the real main window, without a plate: powerTest fills the record
// directly, a command opens a view, then click, choose and press act on it, and the tests read the
// view state or the canvas pixels. bar() follows the pointer the frame returns, so the command
// that opens a dialog bar has to run first. The tests' coordinates assume a graph from x 60 to 680
// and y 150 to 350.
struct Window
{
    // Members are built in this order and destroyed in reverse: the decoder is made from the
    // state, the link from the decoder and the frame from both, so none of these lines can move
    // up.
    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    AppPaths paths;
    SampleDecoder decoder{state->test, state->calibration};
    DeviceLink link{decoder};
    MainWindow frame{*state, paths, link};

    // The fixed size keeps the pixel positions in the tests valid, including the results area
    // right of the graph.
    Window()
    {
        frame.resize(1100, 700);
        frame.show();
    }

    MainView& view() { return *frame.view(); }
    ViewState& display() { return frame.view()->display(); }
    DialogBar& bar() { return *frame.dialogBar(); }

    // A missing button is a fatal failure, but ASSERT_NE returns from this helper only; the test
    // that called it goes on.
    void click(int id)
    {
        auto* button = bar().itemAs<QPushButton>(id);
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // setCurrentIndex from code does not emit activated, which Qt sends for a user's choice, so it
    // is emitted by hand.
    void choose(int comboId, int index)
    {
        auto* combo = bar().itemAs<QComboBox>(comboId);
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    void press(Qt::MouseButton button, int x, int y)
    {
        QTest::mouseClick(&view(), button, Qt::NoModifier, QPoint(x, y));
    }
    QRgb pixel(int x, int y) { return view().canvas().pixel(x, y); }

    // A jump of 3000 samples, as a finished power test leaves it.
    void powerTest()
    {
        // Standing at 667 N, about 68 kg times 9.81, the force dips to about 410 N near sample
        // 1094 (x = -0.71) and rises to about 925 N near sample 1306 (x = 0.71). From sample 1600
        // on it is 0: the jumper is in the air until the record ends.
        TestRecord& t = state->test;
        t.kind = TestKind::Power;
        t.calibration = {0.0f, 1.0f};
        t.bodyMass = 68.0f;
        t.sampleCount = 3000;
        // The loop includes index 3000, so one value more than sampleCount is written.
        for (int32_t i = 0; i <= 3000; ++i) {
            const double x = (i - 1200) / 150.0;
            t.samples[static_cast<size_t>(i)] =
                i < 1600 ? static_cast<int32_t>(667.0 * (1.0 + 0.9 * x * std::exp(-x * x))) : 0;
        }
        // It gets nothing but the record, so kind, calibration, mass, count and samples are all
        // filled in before the call.
        finishPowerRecording(t);
        t.dataPresent = true;
    }
};

// Results are written as dark text in the area x 730 to 929, y 150 to 329. The tests compare the
// count with zero or a rough minimum, so fonts may differ between machines.
int darkPixelsRightOfTheGraph(Window& w)
{
    int dark = 0;
    for (int y = 150; y < 330; ++y)
        for (int x = 730; x < 930; ++x)
            dark += qGray(w.pixel(x, y)) < 128;
    return dark;
}

TEST(CurveView, OpensOnTheWholeRecordWithTheStoredQuantities)
{
    Window w;
    w.powerTest();
    // Set before the command, because opening the view is what reads it; index 4 has to come out
    // as Quantity::P.
    w.state->settings.y1Quantity = 4;
    w.frame.runCommand(cmd::CurveGraph);
    ASSERT_NE(w.frame.dialogBar(), nullptr);
    EXPECT_EQ(w.bar().templateId(), bar::Curve);
    EXPECT_EQ(w.bar().comboSelection(bar::Y1Combo), 4);
    EXPECT_EQ(w.bar().comboSelection(bar::Y2Combo), 3);
    EXPECT_EQ(w.bar().itemText(bar::GInterval), "10");
    EXPECT_EQ(w.display().reportKind, ReportKind::CurveGraph);
    EXPECT_EQ(w.display().y1, Quantity::P);
    EXPECT_EQ(w.display().visibleEnd, 3000);
    EXPECT_EQ(w.display().cursorRight, 3000);
    // 620 pixels for 3000 samples, about 0.207 pixels a sample.
    EXPECT_DOUBLE_EQ(w.display().xScale, 620.0 / 3000);
    // The frame of the graph is on the canvas.
    EXPECT_EQ(w.pixel(60, 200), qRgb(0, 0, 0));

    // Choosing the command again changes nothing: the cursors stay.
    w.display().cursorLeft = 100;
    w.frame.runCommand(cmd::CurveGraph);
    EXPECT_EQ(w.display().cursorLeft, 100);
}

TEST(CurveView, QuantityChoicesGoToTheSettingsAndTheConfigurationFile)
{
    Window w;
    w.powerTest();
    w.frame.runCommand(cmd::CurveGraph);
    w.choose(bar::Y1Combo, 2);
    w.choose(bar::Y2Combo, 4);
    EXPECT_EQ(w.display().y1, Quantity::v);
    EXPECT_EQ(w.display().y2, Quantity::P);
    TempDir dir;
    ASSERT_TRUE(saveConfiguration(dir.file("tensa42.cfg"), w.state->settings, Calibration{}));
    // Loading into fresh settings shows that the choices come from the file and not from the
    // window's own state.
    AppSettings loaded;
    Calibration calibration;
    ASSERT_TRUE(loadConfiguration(dir.file("tensa42.cfg"), loaded, calibration).ok);
    EXPECT_EQ(loaded.y1Quantity, 2);
    EXPECT_EQ(loaded.y2Quantity, 4);

    // The next opening selects them again.
    w.frame.runCommand(cmd::ResetView);
    // Without the reset the command would find the graph already open and leave it as it is, and
    // the combo boxes would prove nothing.
    w.frame.runCommand(cmd::CurveGraph);
    EXPECT_EQ(w.bar().comboSelection(bar::Y1Combo), 2);
    EXPECT_EQ(w.bar().comboSelection(bar::Y2Combo), 4);
}

TEST(CurveView, MouseButtonsAndCursorButtonsMoveTheCursorLines)
{
    Window w;
    w.powerTest();
    w.frame.runCommand(cmd::CurveGraph);
    // x 184 is sample trunc(124 / (620 / 3000)) = 600.
    w.press(Qt::LeftButton, 184, 200);
    EXPECT_EQ(w.display().cursorLeft, 600);
    // 310 pixels into the graph: 310 / (620 / 3000) = 1500.
    w.press(Qt::RightButton, 370, 200);
    EXPECT_EQ(w.display().cursorRight, 1500);
    // Back from samples to pixels: 60 + 600 * 620 / 3000 = 184, and 60 + 310 = 370 for the other
    // line.
    EXPECT_EQ(w.pixel(184, 160), qRgb(0, 0, 0));
    EXPECT_EQ(w.pixel(370, 160), qRgb(0, 0, 0));
    // Outside the graph, or right of XR, nothing moves.
    w.press(Qt::LeftButton, 184, 100);
    // x 500 is sample trunc(440 * 3000 / 620) = 2129, beyond XR at 1500, so XL refuses it. The
    // press before was at y 100, above the graph's top.
    w.press(Qt::LeftButton, 500, 200);
    EXPECT_EQ(w.display().cursorLeft, 600);

    // One click moves a cursor by one sample.
    w.click(bar::XlRight);
    w.click(bar::XrLeft);
    EXPECT_EQ(w.display().cursorLeft, 601);
    EXPECT_EQ(w.display().cursorRight, 1499);

    w.click(bar::Zoom);
    EXPECT_EQ(w.display().visibleStart, 601);
    EXPECT_EQ(w.display().visibleEnd, 1499);
    // Both cursors now stand on the ends of the visible range, so a step outward has nowhere to
    // go.
    w.click(bar::XlLeft);
    w.click(bar::XrRight);
    EXPECT_EQ(w.display().cursorLeft, 601);
    EXPECT_EQ(w.display().cursorRight, 1499);
    // Zoomed in, the cursor lines stand on the graph's edges.
    EXPECT_EQ(w.pixel(680, 160), qRgb(0, 0, 0));

    // The visible range goes back to the full record, but the cursors keep their samples.
    w.click(bar::WholeGraph);
    EXPECT_EQ(w.display().visibleStart, 0);
    EXPECT_EQ(w.display().visibleEnd, 3000);
    EXPECT_EQ(w.display().cursorLeft, 601);
    EXPECT_EQ(w.display().cursorRight, 1499);
}

TEST(CurveView, ResultsReadTheGIntervalAndShowBesideTheGraph)
{
    Window w;
    w.powerTest();
    w.frame.runCommand(cmd::CurveGraph);
    EXPECT_EQ(darkPixelsRightOfTheGraph(w), 0);
    w.display().cursorLeft = 600;
    w.display().cursorRight = 1700;
    w.bar().setItemText(bar::GInterval, QStringLiteral("150"));
    // Copied before the click, so the expected values cannot come from the view's own calculation.
    // The record carries its sample buffer, hence the heap.
    auto expected = std::make_unique<TestRecord>(w.state->test);
    // The interval is 100 here although the field says 150: that is what the view has to use,
    // while the typed text stays.
    computeResults(*expected, 600, 1700, 100);
    // Besides calculating, the button zooms to the cursors.
    w.click(bar::Results);
    EXPECT_TRUE(w.state->test.resultsValid);
    EXPECT_EQ(w.state->test.results.gradientMax, expected->results.gradientMax);
    EXPECT_EQ(w.display().visibleStart, 600);
    EXPECT_EQ(w.display().visibleEnd, 1700);
    EXPECT_EQ(w.bar().itemText(bar::GInterval), "150");
    EXPECT_GT(darkPixelsRightOfTheGraph(w), 200);
}

TEST(CurveView, ForceTestHasNoQuantityChoicesAndItsOwnResults)
{
    Window w;
    w.powerTest();
    // The same samples relabelled: only the kind decides which controls and results appear.
    w.state->test.kind = TestKind::Force;
    w.state->settings.y1Quantity = 3;
    w.frame.runCommand(cmd::CurveGraph);
    // isHidden() tells whether the item itself was hidden, regardless of whether its parents are
    // on the screen.
    for (int id : {bar::Y1Combo, bar::Y1Label, bar::Y2Label, bar::Y2Combo})
        EXPECT_TRUE(w.bar().item(id)->isHidden()) << id;
    EXPECT_EQ(w.display().y1, Quantity::F);
    w.display().cursorLeft = 600;
    w.display().cursorRight = 1700;
    w.click(bar::Results);
    EXPECT_TRUE(w.state->test.resultsValid);
    EXPECT_GT(darkPixelsRightOfTheGraph(w), 200);
    EXPECT_EQ(w.display().y2, Quantity::F);
}

TEST(CurveView, FitScalesTheYAxesUntilWholeGraphOrANewTest)
{
    Window w;
    w.powerTest();
    // Kept to show later that fitting touches the view only and never the stored axes.
    const AxisTable setup = w.state->settings.axes;
    w.frame.runCommand(cmd::CurveGraph);
    ASSERT_EQ(w.bar().itemAs<QPushButton>(bar::Fit)->text(), "Fit");
    // 200 pixels of height for an axis of 4000 N.
    EXPECT_DOUBLE_EQ(w.display().y1Scale, 200.0 / 4000);

    // The push only: F of about 410 ... 925 N fills the graph instead of an eighth of it.
    w.display().cursorLeft = 1000;
    w.display().cursorRight = 1500;
    w.click(bar::Zoom);
    // A widget has the focus only in the active window, so the check of hasFocus() below depends
    // on this wait.
    w.frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.frame));
    w.click(bar::Fit);
    // The arrow keys go to the graph again after the button.
    EXPECT_TRUE(w.view().hasFocus());
    ASSERT_TRUE(w.display().axesFitted);
    const AxisRange f = w.display().fittedAxes[Quantity::F];
    EXPECT_DOUBLE_EQ(w.display().y1Scale, 200.0 / (f.max - f.min));
    EXPECT_LT(f.max - f.min, 4000 / 2);
    const AxisRange h = w.display().fittedAxes[Quantity::h];
    // The axis of h is fitted as well, not just that of F; one changed limit is enough.
    EXPECT_FALSE(h.min == setup[Quantity::h].min && h.max == setup[Quantity::h].max);
    // The curve reaches near the top and the bottom of the graph.
    const auto darkRows = [&](int from, int to) {
        // Counts pure blue pixels of the curve, between x 62 and 677 to stay clear of the frame.
        int dark = 0;
        for (int y = from; y < to; ++y)
            for (int x = 62; x < 678; ++x)
                dark += w.pixel(x, y) == qRgb(0, 0, 255);
        return dark;
    };
    // The bands are the top and the bottom 40 of the graph's 200 rows; a curve that fills the
    // fitted axis enters both.
    EXPECT_GT(darkRows(150, 190), 0);
    EXPECT_GT(darkRows(310, 350), 0);
    EXPECT_EQ(w.state->settings.axes, setup);

    w.click(bar::WholeGraph);
    EXPECT_FALSE(w.display().axesFitted);
    EXPECT_DOUBLE_EQ(w.display().y1Scale, 200.0 / 4000);

    // A new test or file starts from Graph setup's axes again.
    w.click(bar::Fit);
    w.frame.runCommand(cmd::ResetView);
    EXPECT_FALSE(w.display().axesFitted);
}

TEST(CurveView, KeysAndADragMoveTheCursors)
{
    Window w;
    w.powerTest();
    w.frame.runCommand(cmd::CurveGraph);
    MainView& v = w.view();
    // XL is active first.
    QTest::keyClick(&v, Qt::Key_Right);
    QTest::keyClick(&v, Qt::Key_Right, Qt::ShiftModifier);
    // One sample for the plain key and ten with Shift: 0 + 1 + 10.
    EXPECT_EQ(w.display().cursorLeft, 11);
    // Tab switches to XR, and stays on the view.
    QTest::keyClick(&v, Qt::Key_Tab);
    QTest::keyClick(&v, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(w.display().cursorRight, 2990);
    QTest::keyClick(&v, Qt::Key_Home);
    // Home takes XR as far left as it may go, one sample right of XL at 11.
    EXPECT_EQ(w.display().cursorRight, 12);
    QTest::keyClick(&v, Qt::Key_End);
    EXPECT_EQ(w.display().cursorRight, 3000);
    QTest::keyClick(&v, Qt::Key_Tab);
    QTest::keyClick(&v, Qt::Key_Home);
    EXPECT_EQ(w.display().cursorLeft, 0);

    // The cursor set last by the mouse is the one the keys move.
    w.press(Qt::RightButton, 370, 200);
    QTest::keyClick(&v, Qt::Key_Left);
    EXPECT_EQ(w.display().cursorRight, 1499);
    EXPECT_EQ(w.display().cursorLeft, 0);

    // Press on XL's line (x 60), drag, release: XL follows; a move without a button does not.
    QTest::mousePress(&v, Qt::LeftButton, Qt::NoModifier, QPoint(61, 250));
    QTest::mouseMove(&v, QPoint(150, 250));
    QTest::mouseMove(&v, QPoint(250, 250));
    QTest::mouseRelease(&v, Qt::LeftButton, Qt::NoModifier, QPoint(250, 250));
    // The press one pixel beside the line still takes hold of it. x 250 gives trunc(190 * 3000 /
    // 620) = 919.
    EXPECT_EQ(w.display().cursorLeft, 919);
    EXPECT_EQ(w.pixel(249, 160), qRgb(0, 0, 0)); // 60 + trunc(919 * 620 / 3000)
    QTest::mouseMove(&v, QPoint(300, 250));
    EXPECT_EQ(w.display().cursorLeft, 919);
    // The keys now move XL.
    QTest::keyClick(&v, Qt::Key_Right);
    EXPECT_EQ(w.display().cursorLeft, 920);

    // Other views leave the keys alone.
    w.frame.runCommand(cmd::ResetView);
    QTest::keyClick(&v, Qt::Key_Right);
    // The reset put XL back to 0; a key that still reached the cursors would make it 1.
    EXPECT_EQ(w.display().cursorLeft, 0);
}

TEST(BarGraphView, ButtonsAndClicksSelectAPair)
{
    Window w;
    TestRecord& t = w.state->test;
    t.kind = TestKind::Force;
    t.dataPresent = true;
    t.repetitions.count = 4;
    for (int32_t j = 0; j < 4; ++j) {
        t.repetitions.peak[static_cast<size_t>(j)] = 1000 + 400 * j;
        t.repetitions.mean[static_cast<size_t>(j)] = 500 + 200 * j;
    }
    // A leftover selection, to show that opening the view starts from the first pair.
    w.display().selectedRepetition = 3;
    w.frame.runCommand(cmd::BarGraph);
    ASSERT_NE(w.frame.dialogBar(), nullptr);
    EXPECT_EQ(w.bar().templateId(), bar::BarGraph);
    EXPECT_EQ(w.display().selectedRepetition, 0);

    // The first pair's peak bar is red, the second's blue.
    const int slot = 620 / 5;
    // Four pairs share the width as five slots of 124 pixels, pair j (from 0) standing at 60 + (j
    // + 1) * 124. Five pixels left of that is its peak bar: x 179 for the first, 303 for the
    // second. y 345 is just above the base line, inside a bar of any real height.
    EXPECT_EQ(w.pixel(60 + slot - 5, 345), qRgb(255, 0, 0));
    EXPECT_EQ(w.pixel(60 + 2 * slot - 5, 345), qRgb(0, 0, 255));

    w.click(bar::NextBar);
    w.click(bar::NextBar);
    w.click(bar::NextBar);
    w.click(bar::NextBar); // the last pair: stays
    EXPECT_EQ(w.display().selectedRepetition, 3);
    w.click(bar::PreviousBar);
    EXPECT_EQ(w.display().selectedRepetition, 2);

    w.press(Qt::LeftButton, 60 + slot - 5, 345);
    EXPECT_EQ(w.display().selectedRepetition, 0);
    EXPECT_EQ(w.pixel(60 + slot - 5, 345), qRgb(255, 0, 0));
    // x 427 is the third pair, selected until this click, so its bar has to be repainted blue.
    EXPECT_EQ(w.pixel(60 + 3 * slot - 5, 345), qRgb(0, 0, 255));
    // Between two pairs: nothing.
    w.press(Qt::LeftButton, 60 + slot + 40, 345);
    EXPECT_EQ(w.display().selectedRepetition, 0);
    // The right button does not select.
    w.press(Qt::RightButton, 60 + 2 * slot - 5, 345);
    // The same spot with the left button would have selected pair 1.
    EXPECT_EQ(w.display().selectedRepetition, 0);
}

} // namespace
