#include "run_cli.h"

#include "core/datafiles/data_file.h"
#include "core/model/subject.h"
#include "core/model/test_record.h"
#include "core/version.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The printed pages of the command line, read back from the PDF as text.
class RenderPage : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A 10 s force test with two repetitions.
        auto force = std::make_unique<TestRecord>();
        force->sampleCount = 10000;
        for (int32_t i = 0; i < force->sampleCount; ++i)
            force->samples[static_cast<size_t>(i)] = 300 + i % 200;
        force->repetitions.count = 2;
        force->repetitions.peak[0] = 812;
        force->repetitions.mean[0] = 505;
        force->repetitions.peak[1] = 903;
        force->repetitions.mean[1] = 611;
        force->startTime = 1704164645; // 02.01.2024 03:04:05 UTC
        SubjectInfo subject;
        subject.name = "Mira Novak";
        ASSERT_TRUE(saveTestFile(tmp.file("force.t42"), subject, *force).ok);

        // A jump of a 50 kg person: standing, a dip, the push, 350 ms of flight, landing.
        auto power = std::make_unique<TestRecord>();
        power->kind = TestKind::Power;
        power->bodyMass = 50.0f;
        power->startTime = 1704164645;
        const std::pair<int32_t, int32_t> phases[] = {
            {1200, 490}, {100, 300}, {150, 1200}, {350, 0}, {400, 800}};
        for (const auto& [length, value] : phases)
            for (int32_t k = 0; k < length; ++k)
                power->samples[static_cast<size_t>(power->sampleCount++)] = value;
        ASSERT_TRUE(saveTestFile(tmp.file("jump.v42"), subject, *power).ok);
    }

    // The page's text as pdftotext reads it, in reading order; empty when it failed.
    std::string pageText(const std::string& file, const std::string& options)
    {
        const std::string pdf = tmp.file("page.pdf");
        const CliOutput r = runShell("TZ=UTC LC_ALL=C '" + cliPath() + "' render '" +
                                     tmp.file(file) + "' " + options + " -o '" + pdf + "'");
        EXPECT_EQ(r.status, 0) << r.out;
        const CliOutput text = runShell("pdftotext -raw '" + pdf + "' -", false);
        EXPECT_EQ(text.status, 0);
        return text.out;
    }

    TempDir tmp{"tensa42-page"};
};

TEST_F(RenderPage, DigitalPageOfAForceTest)
{
    const std::string text = pageText("force.t42", "--view digital --interval 10");
    EXPECT_NE(text.find("Kavro - Digital report"), std::string::npos) << text;
    EXPECT_NE(text.find("Name: Mira Novak"), std::string::npos) << text;
    EXPECT_NE(text.find("Date: 02.01.2024 at 03:04:05"), std::string::npos) << text;
    EXPECT_NE(text.find("Time interval\n(ms)"), std::string::npos) << text;
    EXPECT_NE(text.find("Force\n(N)"), std::string::npos) << text;
    // Rows of ten samples 300 + i: means 304.5, 314.5, ... truncated.
    EXPECT_NE(text.find("1 - 10 304\n"), std::string::npos) << text;
    EXPECT_NE(text.find("11 - 20 314\n"), std::string::npos) << text;
    // The page holds the rows down to the bottom of the paper and no more.
    EXPECT_NE(text.find("271 - 280 "), std::string::npos) << text;
    EXPECT_EQ(text.find("281 - 290 "), std::string::npos) << text;
}

TEST_F(RenderPage, SummaryPageOfAPowerTest)
{
    const std::string text = pageText("jump.v42", "--view summary");
    EXPECT_NE(text.find("Kavro Power - Digital report"), std::string::npos) << text;
    EXPECT_NE(text.find("PHASE"), std::string::npos) << text;
    EXPECT_NE(text.find("TAKE OFF"), std::string::npos) << text;
    EXPECT_NE(text.find("TOUCH DOWN"), std::string::npos) << text;
    EXPECT_NE(text.find("Fmax:"), std::string::npos) << text;
    EXPECT_NE(text.find("Center of gravity dip before take off:"), std::string::npos) << text;
}

TEST_F(RenderPage, GraphPagesCarryTheGraphTitle)
{
    const std::string curve = pageText("jump.v42", "--view curve");
    EXPECT_NE(curve.find("Kavro Power - Graph report"), std::string::npos) << curve;
    EXPECT_NE(curve.find("TIME (ms)"), std::string::npos) << curve;
    EXPECT_NE(pageText("force.t42", "--view bar").find("Kavro - Graph report"), std::string::npos);
}

TEST_F(RenderPage, RefusesWhatTheTestDoesNotHave)
{
    const std::string pdf = tmp.file("x.pdf");
    EXPECT_EQ(
        runCli("render '" + tmp.file("force.t42") + "' --view summary -o '" + pdf + "'").status, 1);
    EXPECT_EQ(runCli("render '" + tmp.file("force.t42") + "' --view digital -o '" +
                     tmp.file("x.txt") + "'")
                  .status,
              2);
    // A list report has no screen picture: it is its printed page.
    EXPECT_EQ(runCli("render '" + tmp.file("force.t42") + "' --view digital -o '" +
                     tmp.file("x.png") + "'")
                  .status,
              2);
    EXPECT_EQ(runCli("render '" + tmp.file("force.t42") + "' --view jump -o '" + pdf + "'").status,
              1);
    EXPECT_EQ(runCli("render '" + tmp.file("force.t42") + "' --view table -o '" + pdf + "'").status,
              2);
}

TEST_F(RenderPage, JumpAnalysisPage)
{
    const std::string text = pageText("jump.v42", "--view jump");
    EXPECT_NE(text.find("Kavro Power - Analysis report"), std::string::npos) << text;
    EXPECT_NE(text.find("Jump height (flight time)"), std::string::npos) << text;
    EXPECT_NE(text.find("Flight time 350 ms"), std::string::npos) << text;
    // The method ends the page: analysis version and settings.
    EXPECT_NE(text.find("Analysis version " + std::to_string(kAnalysisVersion) +
                        " (cmj; takeoff_threshold_n 20, onset_sd 5"),
              std::string::npos)
        << text;
    // The analysis settings of a home, as the program keeps them.
    ASSERT_EQ(runShell("'" + cliPath() + "' settings takeoff_threshold_n=30 --home '" +
                       tmp.path().string() + "'")
                  .status,
              0);
    const std::string home =
        pageText("jump.v42", "--view jump --home '" + tmp.path().string() + "'");
    EXPECT_NE(home.find("takeoff_threshold_n 30,"), std::string::npos) << home;
}

// The force test read as a drop jump: no flight in it, said as a flag, and the drop jump's
// method at the foot. A test chosen for another view is refused.
TEST_F(RenderPage, JumpAnalysisOfTheTestChosen)
{
    const std::string text = pageText("force.t42", "--view jump --test drop");
    EXPECT_NE(text.find("Contact time"), std::string::npos) << text;
    EXPECT_NE(text.find("no flight"), std::string::npos) << text;
    EXPECT_NE(text.find("(drop; takeoff_threshold_n 20, contact_limit_ms 250"), std::string::npos)
        << text;
    const std::string pdf = tmp.file("x.pdf");
    EXPECT_EQ(
        runCli("render '" + tmp.file("force.t42") + "' --view force --test drop -o '" + pdf + "'")
            .status,
        2);
    EXPECT_EQ(
        runCli("render '" + tmp.file("jump.v42") + "' --view jump --test pull -o '" + pdf + "'")
            .status,
        2);
}

} // namespace
