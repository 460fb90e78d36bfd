#include "run_cli.h"

#include "core/analysis/kinematics.h"
#include "core/analysis/results.h"
#include "core/datafiles/data_file.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The test process keeps the C locale, so this is "%.9g" with a point.
std::string g9(double v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.9g", v);
    return buffer;
}

std::string csvOf(const TestRecord& test)
{
    std::string csv = "index,F,a,v,h,P\n";
    for (int32_t i = 0; i <= test.sampleCount; ++i) {
        csv += std::to_string(i);
        for (Quantity q : {Quantity::F, Quantity::a, Quantity::v, Quantity::h, Quantity::P})
            csv += "," + g9(quantityAt(test, i, q));
        csv += '\n';
    }
    return csv;
}

class AnalysisCommands : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir = tmp.path();
    }
    void TearDown() override { fs::remove_all(dir); }

    // A countermovement-like jump of 68 kg, saved as `name`.
    std::string saveJump(const char* name, float bodyMass = 68.0f)
    {
        auto t = std::make_unique<TestRecord>();
        t->bodyMass = bodyMass;
        t->calibration = {100.0f, 0.25f};
        t->sampleCount = 3000;
        for (int32_t i = 0; i <= 3000; ++i) {
            const double x = (i - 1200) / 150.0;
            const double force = i < 1600 ? 667.08 * (1.0 + 0.9 * x * std::exp(-x * x)) : 0.0;
            t->samples[i] = static_cast<int32_t>(force / 0.25) + (i >= 2100 ? 2668 : 0);
        }
        SubjectInfo subject;
        const std::string path = (dir / name).string();
        EXPECT_TRUE(saveTestFile(path, subject, *t).ok);
        return path;
    }

    std::unique_ptr<TestRecord> load(const std::string& path, TestKind kind)
    {
        auto t = std::make_unique<TestRecord>();
        SubjectInfo subject;
        EXPECT_TRUE(loadTestFile(path, kind, subject, *t).ok);
        return t;
    }

    TempDir tmp;
    fs::path dir;
};

TEST_F(AnalysisCommands, SeriesIsWhatTheProgramComputesWithAPointInAnyLocale)
{
    const std::string path = saveJump("jump.v42");
    struct Case
    {
        const char* options;
        TestKind kind;
        std::function<void(TestRecord&)> apply;
    };
    const Case cases[] = {
        {"", TestKind::Power, [](TestRecord&) {}},
        {"--kind force", TestKind::Force, [](TestRecord&) {}},
        {"--recalc 900 1500", TestKind::Power, [](TestRecord& t) { computeKinematics(t, 900, 1500, true); }},
        {"--recalc 900 1500 --no-correct", TestKind::Power,
         [](TestRecord& t) { computeKinematics(t, 900, 1500, false); }},
        {"--results 900 1500 abc", TestKind::Power, [](TestRecord& t) { computeResults(t, 900, 1500, 2); }},
    };
    for (const Case& c : cases) {
        auto expected = load(path, c.kind);
        c.apply(*expected);
        const CliOutput out = runShell(
            "LC_ALL=de_DE.UTF-8 '" + cliPath() + "' series " + path + " " + c.options, false);
        ASSERT_EQ(out.status, 0) << c.options;
        EXPECT_EQ(out.out, csvOf(*expected)) << c.options;
    }

    const std::string csvPath = (dir / "out.csv").string();
    ASSERT_EQ(runCli("series " + path + " -o " + csvPath).status, 0);
    std::ifstream in(csvPath);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), csvOf(*load(path, TestKind::Power)));
}

TEST_F(AnalysisCommands, ResultsPrintTheGraphRowsThenEveryValue)
{
    const std::string path = saveJump("jump.v42");
    auto t = load(path, TestKind::Power);
    computeResults(*t, 900, 1600, 10);
    const PowerResults& r = t->results;

    const CliOutput out = runShell(
        "LC_ALL=de_DE.UTF-8 '" + cliPath() + "' results " + path + " --from 900 --to 1600", false);
    ASSERT_EQ(out.status, 0) << out.out;
    char rows[512];
    std::snprintf(rows, sizeof rows,
                  "h (from impulse): %4.1f cm\nP_max: %5.1f (W)\nP_max/kg: %5.1f (W/kg)\n"
                  "v_max: %5.1f (m/s)\nF_Gradient max: %5.1f (N/ms)\n"
                  "F_Gradient mean: %5.1f (N/ms)\n",
                  double{r.impulseHeight}, double{r.powerMax}, double{r.powerMaxPerKg},
                  double{r.velocityMax}, double{r.gradientMax}, double{r.gradientMean});
    std::string expected = rows;
    for (char& ch : expected)
        if (ch == '.')
            ch = ',';
    expected += "impulseHeight=" + g9(r.impulseHeight) + "\npowerMax=" + g9(r.powerMax) +
                "\npowerMaxPerKg=" + g9(r.powerMaxPerKg) + "\nvelocityMax=" + g9(r.velocityMax) +
                "\ngradientMax=" + g9(r.gradientMax) + "\nforceMax=" + g9(r.forceMax) +
                "\ngradientMean=" + g9(r.gradientMean) + "\ngradientSlope=" + g9(r.gradientSlope) +
                "\ngradientIntercept=" + g9(r.gradientIntercept) +
                "\ntimeToForceMax=" + g9(r.timeToForceMax) +
                "\ntimeToHalfForce=" + g9(r.timeToHalfForce) +
                "\nanalysisMass=" + g9(t->series.analysisMass) + "\n";
    EXPECT_EQ(out.out, expected);
}

TEST_F(AnalysisCommands, GIntervalIsReadAsTheResultsButtonReadsIt)
{
    const std::string path = saveJump("jump.v42");
    struct Case
    {
        const char* option;
        int32_t g;
    };
    for (const Case c : {Case{"", 10}, Case{"--g 150", 100}, Case{"--g 1", 2}, Case{"--g abc", 2},
                         Case{"--g -5", 2}, Case{"--g 37", 37}}) {
        auto t = load(path, TestKind::Power);
        const float rise = steepestRise(*t, 900, 1600, c.g);
        const CliOutput out =
            runCli("results " + path + " --from 900 --to 1600 " + c.option, false);
        ASSERT_EQ(out.status, 0) << c.option;
        EXPECT_NE(out.out.find("\ngradientMax=" + g9(rise) + "\n"), std::string::npos)
            << c.option << "\n"
            << out.out;
    }
}

TEST_F(AnalysisCommands, ForceFileRowsAndZeroMass)
{
    const std::string force = saveJump("jump.t42");
    const CliOutput rows = runCli("results " + force + " --from 900 --to 1600", false);
    ASSERT_EQ(rows.status, 0);
    EXPECT_EQ(rows.out.rfind("\nF_max: ", 0), 0u) << rows.out;
    EXPECT_NE(rows.out.find("\nt_Fmax: "), std::string::npos) << rows.out;

    // No body weight: the whole record gives non-finite figures, printed as they are.
    const std::string massless = saveJump("massless.v42", 0.0f);
    const CliOutput out = runCli("results " + massless + " --from 0 --to 3000", false);
    ASSERT_EQ(out.status, 0);
    EXPECT_NE(out.out.find("impulseHeight=inf\n"), std::string::npos) << out.out;
    EXPECT_NE(out.out.find("nan (W/kg)\n"), std::string::npos) << out.out;
}

TEST_F(AnalysisCommands, RefusedArgumentsAndFiles)
{
    const std::string path = saveJump("jump.v42");
    struct Case
    {
        std::string args;
        int status;
    };
    const Case cases[] = {
        {"results " + path + " --from 10 --to 3001", 2},
        {"results " + path + " --from 20 --to 10", 2},
        {"results " + path + " --from -1 --to 10", 2},
        {"results " + path + " --from x --to 10", 2},
        {"results " + path + " --to 10", 2},
        {"results " + (dir / "missing.v42").string() + " --from 0 --to 10", 1},
        {"series " + path + " --recalc 0", 2},
        {"series " + path + " --no-correct", 2},
        {"series " + path + " --recalc 0 10 --results 0 10 10", 2},
        {"series " + path + " --kind jump", 2},
        {"series " + (dir / "missing.v42").string(), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runCli(c.args).status, c.status) << c.args;
}

TEST_F(AnalysisCommands, AcquiredPowerRecordingIsSmoothedBeforeSaving)
{
    const std::vector<int> readings{100, 130, 112, 160, 700, 1000, 1600, 900, 400};
    std::string bytes;
    for (int r : readings) {
        bytes += static_cast<char>((r >> 6) & 0x3F);
        bytes += static_cast<char>(0x40 | (r & 0x3F));
    }
    const std::string raw = (dir / "jump.raw").string();
    std::ofstream(raw, std::ios::binary) << bytes;
    const std::string path = (dir / "jump.v42").string();

    for (const char* kind : {"power", "force"}) {
        const CliOutput out = runCli(std::string("acquire --kind ") + kind +
                                     " --mode timed --limit 8 --offset 100 --gain 0.5 "
                                     "--body-mass 80 -i " +
                                     raw + " -o " + path);
        ASSERT_EQ(out.status, 0) << out.out;
        auto t = load(path, TestKind::Force);
        ASSERT_EQ(t->sampleCount, 8);
        const std::vector<int32_t> stored(t->samples.begin(), t->samples.begin() + 8);
        // Samples 0, 30, 12, 60, 600, 900, 1500, 800; the power test smooths 1 … n − 3.
        const std::vector<int32_t> expected =
            kind == std::string("power")
                ? std::vector<int32_t>{0, 14, 34, 224, 520, 1000, 1500, 800}
                : std::vector<int32_t>{0, 30, 12, 60, 600, 900, 1500, 800};
        EXPECT_EQ(stored, expected) << kind;
    }
}

} // namespace
