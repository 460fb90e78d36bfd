// Print and Print Preview of the page the view shows, through the print dialogs.

#include "acquisition/device_link.h"
#include "acquisition/sample_decoder.h"
#include "app/main_frame.h"
#include "app/tensa42_view.h"
#include "resources/resource_ids.h"

#include "../../app/ui/modal_helpers.h"
#include "temp_dir.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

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
    CMainFrame frame{*state, paths, link};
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

// Prints through the print dialog into a PDF file, as "Print to File (PDF)" does.
std::string printToPdf(Window& w, const std::string& pdf)
{
    bool asked = false;
    whenModal([&](QWidget* dialog) {
        auto* dlg = qobject_cast<QPrintDialog*>(dialog);
        ASSERT_NE(dlg, nullptr);
        asked = true;
        EXPECT_EQ(dlg->maxPage(), 1);
        dlg->printer()->setOutputFormat(QPrinter::PdfFormat);
        dlg->printer()->setOutputFileName(QString::fromStdString(pdf));
        dlg->done(QDialog::Accepted);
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
