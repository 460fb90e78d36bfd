// Print and Print Preview of the page the view shows, through the print dialogs.

#include "core/acquisition/device_link.h"
#include "core/acquisition/sample_decoder.h"
#include "gui/app/main_window.h"
#include "gui/app/main_view.h"
#include "core/datafiles/data_file.h"
#include "gui/resources/resource_ids.h"

#include "../app/modal_helpers.h"
#include "temp_dir.h"
#include "core/sim/simulated_test.h"
#include "gui/features/page_printer.h"
#include "gui/features/report_list.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <QPainter>
#include <QScreen>
#include <QToolBar>

namespace {

// The text of a PDF as pdftotext reads it, in reading order.
std::string pdfText(const std::string& pdf)
{
    std::string text;
    if (std::FILE* p = ::popen(("pdftotext -raw '" + pdf + "' -").c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
            text.append(buffer, n);
        ::pclose(p);
    }
    return text;
}

struct Window
{
    Window() { frame.show(); }

    TempDir tmp{"tensa42-print-ui"};
    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    AppPaths paths;
    SampleDecoder decoder{state->test, state->calibration};
    DeviceLink link{decoder};
    MainWindow frame{*state, paths, link};
};

void recordForceTest(TestRecord& test, int32_t n)
{
    test.kind = TestKind::Force;
    test.calibration.offset = 0.0f;
    test.sampleCount = n;
    for (int32_t i = 0; i < n; ++i)
        test.samples[static_cast<size_t>(i)] = 300 + i;
    test.startTime = 1704164645;
    test.dataPresent = true;
}

// Prints through the print dialog into a PDF file: "Print to File (PDF)" and a file name, as
// the user chooses them.
std::string printToPdf(Window& w, const std::string& pdf, int pages = 1)
{
    bool asked = false;
    whenModal([&](QWidget* dialog) {
        auto* dlg = qobject_cast<QPrintDialog*>(dialog);
        ASSERT_NE(dlg, nullptr);
        asked = true;
        EXPECT_EQ(dlg->maxPage(), pages);
        auto* printers = dlg->findChild<QComboBox*>(QStringLiteral("printers"));
        auto* file = dlg->findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_NE(printers, nullptr);
        ASSERT_NE(file, nullptr);
        const int toFile = printers->findText(QStringLiteral("Print to File (PDF)"));
        ASSERT_GE(toFile, 0);
        printers->setCurrentIndex(toFile);
        file->setText(QString::fromStdString(pdf));
        static_cast<QDialog*>(dlg)->accept();
    });
    w.frame.runCommand(cmd::Print);
    EXPECT_TRUE(asked);
    return pdfText(pdf);
}

TEST(Print, DigitalPageToAPdfFile)
{
    Window w;
    recordForceTest(w.state->test, 10000);
    w.state->subject.name = "Ana Kovac";
    w.frame.runCommand(cmd::Digital);
    const std::string text = printToPdf(w, w.tmp.file("digital.pdf"));
    EXPECT_NE(text.find("Kavro - Digital report"), std::string::npos) << text;
    EXPECT_NE(text.find("Name: Ana Kovac"), std::string::npos) << text;
    EXPECT_NE(text.find("Time interval\n(ms)"), std::string::npos) << text;
    EXPECT_NE(text.find("1 - 1 300\n"), std::string::npos) << text;
    // Only what fits on the paper.
    EXPECT_EQ(text.find("500 - 500"), std::string::npos) << text;
}

TEST(Print, EveryKindOfPageCarriesItsTitleAndSubject)
{
    // A jump of a 50 kg person, loaded as a power test; a force test with repetitions.
    auto jump = std::make_unique<TestRecord>();
    jump->kind = TestKind::Power;
    jump->bodyMass = 50.0f;
    jump->startTime = 1704164645;
    const std::pair<int32_t, int32_t> phases[] = {
        {1200, 490}, {100, 300}, {150, 1200}, {350, 0}, {400, 800}};
    for (const auto& [length, value] : phases)
        for (int32_t k = 0; k < length; ++k)
            jump->samples[static_cast<size_t>(jump->sampleCount++)] = value;
    struct Case
    {
        const char* what;
        bool power;
        int command;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"summary",
         true,
         cmd::Summary,
         {"Kavro Power - Digital report", "PHASE", "TAKE OFF", "TOUCH DOWN",
          "Fmax:", "Center of gravity dip before take off:"}},
        {"h-calcul", true, cmd::HCalcul, {"Kavro Power - Digital report", "h - TAKE OFF IMPULSE:"}},
        {"curve graph", true, cmd::CurveGraph, {"Kavro Power - Graph report"}},
        {"bar graph", false, cmd::BarGraph, {"Kavro - Graph report"}},
        {"digital repetition",
         false,
         cmd::DigitalRepetition,
         {"Kavro - Digital report", "Repetition\n(#)", "Max Force\n(N)", "1 - 1 812 505\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        w.state->subject.name = "Mira";
        if (c.power) {
            SubjectInfo subject;
            ASSERT_TRUE(saveTestFile(w.tmp.file("jump.v42"), subject, *jump).ok);
            ASSERT_TRUE(
                loadTestFile(w.tmp.file("jump.v42"), TestKind::Power, subject, w.state->test).ok);
        } else {
            recordForceTest(w.state->test, 3000);
            w.state->test.repetitions.count = 2;
            w.state->test.repetitions.peak[0] = 812;
            w.state->test.repetitions.mean[0] = 505;
        }
        w.frame.runCommand(c.command);
        const std::string text = printToPdf(w, w.tmp.file("page.pdf"));
        EXPECT_NE(text.find("Name: Mira"), std::string::npos) << text;
        for (const std::string& expected : c.texts)
            EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
}

// A force test of five presses, recorded from the start force as the program records one.
void recordRepetitions(TestRecord& test)
{
    SimulatedTestOptions options;
    options.kind = TestKind::Force;
    options.mode = AcqMode::Repetitions;
    options.limit = 5;
    options.settle = 0;
    const SimulatedTest sim =
        simulateTest({Activity::empty(0.5), Activity::repetitions({800, 1200, 600, 900, 1000}),
                      Activity::empty(1.0)},
                     options);
    ASSERT_GE(sim.test->repetitions.count.load(), 5);
    test.kind = sim.test->kind;
    test.calibration = sim.test->calibration;
    test.sampleCount = sim.test->sampleCount;
    test.samples = sim.test->samples;
    test.repetitions.count = sim.test->repetitions.count.load();
    test.startTime = 1704164645;
    test.dataPresent = true;
}

// The analyses run on over as many pages as they need, each with its boxes and page number.
TEST(Print, ForceAnalysisOfRepetitionsOnEveryPageItNeeds)
{
    Window w;
    recordRepetitions(w.state->test);
    w.state->subject.name = "Mira";
    w.frame.runCommand(cmd::ForceAnalysis);
    ASSERT_EQ(w.frame.view()->reportKind(), ReportKind::ForceAnalysis);
    const std::string text = printToPdf(w, w.tmp.file("analysis.pdf"), 3);
    for (const char* expected :
         {"Repetition 1: Peak force", "Repetition 3: Peak force", "Repetition 5: Impulse 0-200 ms",
          "no quiet baseline", "Page 1 of 3", "Page 2 of 3", "Page 3 of 3"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    size_t names = 0;
    for (size_t at = text.find("Name: Mira"); at != std::string::npos;
         at = text.find("Name: Mira", at + 1))
        ++names;
    EXPECT_EQ(names, 3u) << text;
}

TEST(Print, NothingShownPrintsABlankPage)
{
    Window w;
    recordForceTest(w.state->test, 100);
    const std::string text = printToPdf(w, w.tmp.file("blank.pdf"));
    EXPECT_TRUE(std::filesystem::exists(w.tmp.file("blank.pdf")));
    EXPECT_EQ(text.find("Kavro"), std::string::npos) << text;
}

TEST(PrintPreview, ShowsTheOnePage)
{
    Window w;
    recordForceTest(w.state->test, 100);
    w.frame.runCommand(cmd::Digital);
    int pages = -1;
    whenModal([&](QWidget* dialog) {
        auto* dlg = qobject_cast<QPrintPreviewDialog*>(dialog);
        ASSERT_NE(dlg, nullptr);
        auto* preview = dlg->findChild<QPrintPreviewWidget*>();
        ASSERT_NE(preview, nullptr);
        pages = preview->pageCount();
        dlg->reject();
    });
    w.frame.runCommand(cmd::PrintPreview);
    EXPECT_EQ(pages, 1);
    // Previewing changes nothing on the screen.
    EXPECT_EQ(w.frame.view()->reportKind(), ReportKind::Digital);
}

// The preview opens with room for a page and its whole toolbar (as far as the screen allows),
// and shows the pages the printer gets.
TEST(PrintPreview, OpensLargeEnoughForAPageAndShowsEveryPage)
{
    Window w;
    recordRepetitions(w.state->test);
    w.frame.runCommand(cmd::ForceAnalysis);
    QSize size;
    QSize toolbar;
    int pages = -1;
    whenModal([&](QWidget* dialog) {
        auto* dlg = qobject_cast<QPrintPreviewDialog*>(dialog);
        ASSERT_NE(dlg, nullptr);
        size = dlg->size();
        if (auto* bar = dlg->findChild<QToolBar*>())
            toolbar = bar->sizeHint();
        pages = dlg->findChild<QPrintPreviewWidget*>()->pageCount();
        dlg->reject();
    });
    w.frame.runCommand(cmd::PrintPreview);
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_GE(size.width(), std::min(toolbar.width(), screen.width() * 9 / 10));
    EXPECT_GE(size.height(), std::min(900, screen.height() * 9 / 10));
    EXPECT_GT(size.width(), 692);
    EXPECT_EQ(pages, 3);
}

} // namespace

namespace {

// The boxes' left edges lie on the printable area's left side: the whole pen is drawn there,
// as wide as on an edge inside the page, not the half that lies inside the area.
TEST(PrintedPage, BoxesKeepTheirWholeLeftEdge)
{
    Window w;
    recordForceTest(w.state->test, 100);
    w.frame.runCommand(cmd::Digital);
    const auto* list = w.frame.findChild<ReportList*>(QStringLiteral("reportList"));
    ASSERT_NE(list, nullptr);
    const PrintedPageInput input{&w.frame.view()->display(), &w.state->test, &w.state->settings,
                                 &w.state->subject, &list->report()};
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                             QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    // 40 pixels a millimetre: the pen of 0.1 mm is 4 pixels wide. The top-left corner of the
    // page's printable area lies at (40, 40) of the picture.
    constexpr int kDpi = 1016;
    QImage image(400, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // The viewport moves the page; the print surface owns the world transform.
        painter.setViewport(40, 40, 400, 600);
        painter.setWindow(0, 0, 400, 600);
        paintPrintedPageOn(painter, layout, kDpi, input, 0);
    }
    const auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    int leftEdge = 0; // dark columns across the title box's left edge, halfway down
    for (int x = 30; x < 50; ++x)
        leftEdge += dark(x, 40 + 160) ? 1 : 0;
    int bottomEdge = 0; // dark rows across its bottom edge (8 mm down), inside the page
    for (int y = 40 + 310; y < 40 + 330; ++y)
        bottomEdge += dark(200, y) ? 1 : 0;
    EXPECT_GT(bottomEdge, 0);
    EXPECT_EQ(leftEdge, bottomEdge);
}

} // namespace
