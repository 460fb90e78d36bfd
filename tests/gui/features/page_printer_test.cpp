// Print and Print Preview of the page the view shows, through the print dialogs.

#include "core/acquisition/device_link.h"
#include "core/acquisition/sample_decoder.h"
#include "gui/app/main_window.h"
#include "gui/app/main_view.h"
#include "core/datafiles/data_file.h"
#include "gui/resources/resource_ids.h"

#include "../app/modal_helpers.h"
#include "temp_dir.h"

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
std::string printToPdf(Window& w, const std::string& pdf)
{
    bool asked = false;
    whenModal([&](QWidget* dialog) {
        auto* dlg = qobject_cast<QPrintDialog*>(dialog);
        ASSERT_NE(dlg, nullptr);
        asked = true;
        EXPECT_EQ(dlg->maxPage(), 1);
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

} // namespace
