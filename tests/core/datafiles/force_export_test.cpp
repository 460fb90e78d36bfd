#include "core/datafiles/force_export.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Failures show a mapping as its text and a shape by what it shows.
void PrintTo(const ExportMapping& m, std::ostream* os)
{
    *os << mappingText(m) << " (time name \"" << m.timeName << "\")";
}

namespace {

// Two plates' forces in N, exact in two decimals: the fixtures write them in every shape.
double leftN(int i)
{
    return 300.5 + i % 7;
}
double rightN(int i)
{
    return 400.25 + i % 5;
}

std::string fixed(double value, int decimals, char mark = '.')
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string s = text;
    if (mark != '.')
        for (char& c : s)
            if (c == '.')
                c = mark;
    return s;
}

// Header lines, then one line per sample made by row(i), each ended by eol.
std::string fileOf(const std::string& header, int n, const std::function<std::string(int)>& row,
                   const std::string& eol = "\n")
{
    std::string s = header;
    for (int i = 0; i < n; ++i)
        s += row(i) + eol;
    return s;
}

ExportOptions rate(double hz)
{
    ExportOptions o;
    o.rateHz = hz;
    return o;
}

struct Shape
{
    const char* what;
    std::string text;
    ExportOptions options;
    double rateHz;
    double startSeconds;
    size_t plates;
    int64_t samples;
    double firstN; // total of the plates at the first and last sample
    double lastN;
    std::string mapping;
};

constexpr int kN = 50;
const double kLastLeft = leftN(kN - 1);
const double kLastBoth = leftN(kN - 1) + rightN(kN - 1);

std::vector<Shape> shapes()
{
    std::vector<Shape> s;
    auto left = [](int i) { return fixed(leftN(i), 2); };
    s.push_back({"one column, no header, the rate given", fileOf("", kN, left), rate(1000), 1000, 0,
                 1, kN, 300.5, kLastLeft,
                 "force=1; unit=N (assumed); rate=1000 Hz (option); trial=1/1; rows=1; sep=tab; "
                 "decimal=point"});
    s.push_back({"one named column, CRLF, a UTF-8 BOM",
                 fileOf("\xEF\xBB\xBF"
                        "Fz (N)\r\n",
                        kN, left, "\r\n"),
                 rate(1200), 1200, 0, 1, kN, 300.5, kLastLeft,
                 "force=1 \"Fz (N)\"; unit=N (names); rate=1200 Hz (option); trial=1/1; rows=2; "
                 "sep=tab; decimal=point"});
    s.push_back({"time in s and force, comma-separated",
                 fileOf("Time (s),Force (N)\n", kN,
                        [](int i) { return fixed(i / 1000.0, 3) + "," + fixed(leftN(i), 2); }),
                 {},
                 1000,
                 0,
                 1,
                 kN,
                 300.5,
                 kLastLeft,
                 "time=1 s \"Time (s)\"; force=2 \"Force (N)\"; unit=N (names); rate=1000 Hz "
                 "(time column); trial=1/1; rows=2; sep=comma; decimal=point"});
    s.push_back({"a sample index, time in ms, tabs",
                 fileOf("Sample\tTime (ms)\tFZ\n", kN,
                        [](int i) {
                            return std::to_string(i + 1) + "\t" + fixed(i * 0.5, 1) + "\t" +
                                   fixed(leftN(i), 2);
                        }),
                 {},
                 2000,
                 0,
                 1,
                 kN,
                 300.5,
                 kLastLeft,
                 "time=2 ms \"Time (ms)\"; force=3 \"FZ\"; unit=N (assumed); rate=2000 Hz (time "
                 "column); trial=1/1; rows=2; sep=tab; decimal=point"});
    s.push_back({"two plates, semicolons and a decimal comma",
                 fileOf("Time (s);Left (N);Right (N)\n", kN,
                        [](int i) {
                            return fixed(i / 1200.0, 6, ',') + ";" + fixed(leftN(i), 2, ',') + ";" +
                                   fixed(rightN(i), 2, ',');
                        }),
                 {},
                 1200,
                 0,
                 2,
                 kN,
                 700.75,
                 kLastBoth,
                 "time=1 s \"Time (s)\"; left=2 \"Left (N)\"; right=3 \"Right (N)\"; unit=N "
                 "(names); rate=1200 Hz (time column); trial=1/1; rows=2; sep=semicolon; "
                 "decimal=comma"});
    s.push_back({"information and a rate line above the names",
                 fileOf("Subject: Kim Lee\nSample rate: 2000 Hz\n\nFz\n", kN, left),
                 {},
                 2000,
                 0,
                 1,
                 kN,
                 300.5,
                 kLastLeft,
                 "force=1 \"Fz\"; unit=N (assumed); rate=2000 Hz (header); trial=1/1; rows=5; "
                 "sep=tab; decimal=point"});
    s.push_back({"quoted cells, a decimal comma in quotes",
                 fileOf("\"Time (s)\",\"Normal Force (N)\"\n", kN,
                        [](int i) {
                            return "\"" + fixed(i / 1000.0, 3, ',') + "\",\"" +
                                   fixed(leftN(i), 2, ',') + "\"";
                        }),
                 {},
                 1000,
                 0,
                 1,
                 kN,
                 300.5,
                 kLastLeft,
                 "time=1 s \"Time (s)\"; force=2 \"Normal Force (N)\"; unit=N (names); rate=1000 "
                 "Hz (time column); trial=1/1; rows=2; sep=comma; decimal=comma"});
    s.push_back(
        {"units on a line of their own, in kN",
         fileOf("Time,Z\ns,kN\n", kN,
                [](int i) { return fixed(i / 1000.0, 3) + "," + fixed(leftN(i) / 1000, 5); }),
         {},
         1000,
         0,
         1,
         kN,
         300.5,
         kLastLeft,
         "time=1 s \"Time (s)\"; force=2 \"Z (kN)\"; unit=kN (names); rate=1000 Hz (time "
         "column); trial=1/1; rows=3; sep=comma; decimal=point"});
    s.push_back(
        {"the lab app's runs side by side, the second asked for",
         fileOf("Run #1,,Run #2,\nTime (s),Normal Force (N),Time (s),Normal Force (N)\n", kN,
                [](int i) {
                    return fixed(i / 1000.0, 3) + "," + fixed(rightN(i), 2) + "," +
                           fixed(0.25 + i / 2000.0, 4) + "," + fixed(leftN(i), 2);
                }),
         [] {
             ExportOptions o;
             o.trial = 2;
             return o;
         }(),
         2000, 0.25, 1, kN, 300.5, kLastLeft,
         "time=3 s \"Run #2 Time (s)\"; force=4 \"Run #2 Normal Force (N)\"; unit=N "
         "(names); rate=2000 Hz (time column); trial=2/2; rows=3; sep=comma; "
         "decimal=point"});
    s.push_back({"the biomechanics package's five lines, an index, two plates",
                 fileOf("\tjump.c3d\tjump.c3d\tjump.c3d\tjump.c3d\n"
                        "\tFP1\tFP1\tFP2\tFP2\n"
                        "\tFORCE\tFORCE\tFORCE\tFORCE\n"
                        "\tPROCESSED\tPROCESSED\tPROCESSED\tPROCESSED\n"
                        "ITEM\tX\tZ\tX\tZ\n",
                        kN,
                        [](int i) {
                            return std::to_string(i + 1) + "\t1.5\t" + fixed(leftN(i), 2) +
                                   "\t-2.5\t" + fixed(rightN(i), 2);
                        }),
                 rate(1000), 1000, 0, 2, kN, 700.75, kLastBoth,
                 "left=3 \"jump.c3d FP1 Z\"; right=5 \"jump.c3d FP2 Z\"; unit=N (assumed); "
                 "rate=1000 Hz (option); trial=1/1; rows=6; sep=tab; decimal=point"});
    s.push_back(
        {"four beams add up to the plate",
         fileOf("Time (s),Force Beam 1 (N),Force Beam 2 (N),Force Beam 3 (N),Force Beam 4 "
                "(N)\n",
                kN,
                [](int i) {
                    const double q = leftN(i) / 4;
                    return fixed(i / 1000.0, 3) + "," + fixed(q, 3) + "," + fixed(q, 3) + "," +
                           fixed(q, 3) + "," + fixed(q, 3);
                }),
         {},
         1000,
         0,
         1,
         kN,
         300.5,
         kLastLeft,
         "time=1 s \"Time (s)\"; force=2+3+4+5 \"Force Beam 1 (N)\" + \"Force Beam 2 (N)\" "
         "+ \"Force Beam 3 (N)\" + \"Force Beam 4 (N)\"; unit=N (names); rate=1000 Hz (time "
         "column); trial=1/1; rows=2; sep=comma; decimal=point"});
    s.push_back({"left, right and combined in kgf",
                 fileOf("time,L,R,Combined\n,kgf,kgf,kgf\n", kN,
                        [](int i) {
                            return fixed(i / 1000.0, 3) + "," + fixed(leftN(i) / 9.80665, 9) + "," +
                                   fixed(rightN(i) / 9.80665, 9) + "," +
                                   fixed((leftN(i) + rightN(i)) / 9.80665, 9);
                        }),
                 {},
                 1000,
                 0,
                 2,
                 kN,
                 700.75,
                 kLastBoth,
                 "time=1 s \"time\"; left=2 \"L (kgf)\"; right=3 \"R (kgf)\"; unit=kgf (names); "
                 "rate=1000 Hz (time column); trial=1/1; rows=3; sep=comma; decimal=point"});
    s.push_back({"FP1 and FP2 in lbf, blank-separated",
                 fileOf("Time FP1 FP2\n", kN,
                        [](int i) {
                            return fixed(i / 1000.0, 3) + "  " +
                                   fixed(leftN(i) / 4.4482216152605, 9) + "   " +
                                   fixed(rightN(i) / 4.4482216152605, 9);
                        }),
                 [] {
                     ExportOptions o;
                     o.unit = ForceUnit::PoundForce;
                     return o;
                 }(),
                 1000, 0, 2, kN, 700.75, kLastBoth,
                 "time=1 s \"Time\"; left=2 \"FP1\"; right=3 \"FP2\"; unit=lbf (option); "
                 "rate=1000 Hz (time column); trial=1/1; rows=2; sep=blank; decimal=point"});
    s.push_back({"time without a unit, in ms by its steps",
                 fileOf("Time,Total\n", kN,
                        [](int i) { return fixed(i * 0.5, 1) + "," + fixed(leftN(i), 2); }),
                 {},
                 2000,
                 0,
                 1,
                 kN,
                 300.5,
                 kLastLeft,
                 "time=1 ms \"Time\"; force=2 \"Total\"; unit=N (assumed); rate=2000 Hz (time "
                 "column); trial=1/1; rows=2; sep=comma; decimal=point"});
    s.push_back(
        {"no header: a time column and the force, old Mac line ends",
         fileOf(
             "", kN, [](int i) { return fixed(0.5 + i / 2000.0, 4) + "\t" + fixed(leftN(i), 2); },
             "\r"),
         {},
         2000,
         0.5,
         1,
         kN,
         300.5,
         kLastLeft,
         "time=1 s; force=2; unit=N (assumed); rate=2000 Hz (time column); trial=1/1; "
         "rows=1; sep=tab; decimal=point"});
    s.push_back({"1200 Hz times rounded to 1 ms",
                 fileOf("t,Fz\n", 1200,
                        [](int i) { return fixed(i / 1200.0, 3) + "," + fixed(leftN(i), 2); }),
                 {},
                 1200,
                 0,
                 1,
                 1200,
                 300.5,
                 leftN(1199),
                 "time=1 s \"t\"; force=2 \"Fz\"; unit=N (assumed); rate=1200 Hz (time column); "
                 "trial=1/1; rows=2; sep=comma; decimal=point"});
    s.push_back({"two plates chosen by name among other channels",
                 fileOf("Time (s),Fx,Channel A,Channel B\n", kN,
                        [](int i) {
                            return fixed(i / 1000.0, 3) + ",0.5," + fixed(leftN(i), 2) + "," +
                                   fixed(rightN(i), 2);
                        }),
                 [] {
                     ExportOptions o;
                     o.plates = std::vector<ColumnChoice>{"channel a", "4"};
                     return o;
                 }(),
                 1000, 0, 2, kN, 700.75, kLastBoth,
                 "time=1 s \"Time (s)\"; left=3 \"Channel A\"; right=4 \"Channel B\"; unit=N "
                 "(assumed); rate=1000 Hz (time column); trial=1/1; rows=2; sep=comma; "
                 "decimal=point"});
    return s;
}

void PrintTo(const Shape& s, std::ostream* os)
{
    *os << s.what;
}

class ForceExportShapes : public ::testing::TestWithParam<Shape>
{
};

TEST_P(ForceExportShapes, ReadsTheShapeAndMapsItTheSameWayAgain)
{
    const Shape& shape = GetParam();
    const ExportReading r = readForceExport(shape.text, shape.options);
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.trials.size(), 1u);
    const ExportMapping& m = r.trials[0].mapping;
    const ForceTrace& t = r.trials[0].trace;
    EXPECT_EQ(mappingText(m), shape.mapping);
    EXPECT_DOUBLE_EQ(t.rateHz(), shape.rateHz);
    EXPECT_NEAR(t.firstSampleMs, shape.startSeconds * 1000.0, 1e-6);
    EXPECT_EQ(t.twoPlates(), shape.plates == 2);
    EXPECT_EQ(traceProblem(t), "");
    ASSERT_EQ(t.size(), shape.samples);
    EXPECT_NEAR(t(0), shape.firstN, 1e-6);
    EXPECT_NEAR(t(t.size() - 1), shape.lastN, 1e-6);
    for (int32_t i = 0; i < t.size(); ++i) {
        if (t.twoPlates()) {
            ASSERT_NEAR(t.left[static_cast<size_t>(i)], leftN(i), 1e-6) << "sample " << i;
            ASSERT_NEAR(t.right[static_cast<size_t>(i)], rightN(i), 1e-6) << "sample " << i;
        } else {
            ASSERT_NEAR(t(i), leftN(i), 1e-6) << "sample " << i;
        }
    }

    // The mapping kept reads the file again to the same samples, without the options.
    std::string message;
    const auto kept = mappingFromText(mappingText(m), message);
    ASSERT_TRUE(kept) << message;
    EXPECT_EQ(*kept, m);
    const ExportReading again = readForceExport(shape.text, {}, &*kept);
    ASSERT_TRUE(again.ok) << again.message;
    ASSERT_EQ(again.trials.size(), 1u);
    EXPECT_EQ(again.trials[0].trace.total, t.total);
    EXPECT_EQ(again.trials[0].trace.left, t.left);
    EXPECT_EQ(again.trials[0].mapping, m);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ForceExportShapes, ::testing::ValuesIn(shapes()),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             return "shape" + std::to_string(info.index);
                         });

} // namespace

namespace {

struct Refusal
{
    const char* what;
    std::string text;
    ExportOptions options;
    std::vector<std::string> says; // each part of the message
};

ExportOptions trial(int n)
{
    ExportOptions o;
    o.trial = n;
    return o;
}

ExportOptions column(const std::string& c)
{
    ExportOptions o;
    o.column = c;
    return o;
}

std::vector<Refusal> refusals()
{
    auto rows = [](const std::string& header, int n, const std::function<std::string(int)>& row) {
        return fileOf(header, n, row);
    };
    auto force = [](int i) { return fixed(leftN(i), 2); };
    std::vector<Refusal> r;
    r.push_back({"no time and no rate",
                 rows("Fz (N)\n", 20, force),
                 {},
                 {"no column gives the time", "--rate HZ", "columns found: 1 \"Fz (N)\" (force)"}});
    r.push_back({"an index but no rate",
                 rows("Frame,Fz\n", 20, [](int i) { return std::to_string(i) + ",700"; }),
                 {},
                 {"column 1 counts the samples", "--rate HZ", "1 \"Frame\" (index)"}});
    r.push_back({"two forces of no plate",
                 rows("Time (s),Force A (N),Force B (N)\n", 20,
                      [](int i) { return fixed(i / 1000.0, 3) + ",1,2"; }),
                 {},
                 {"the force is not clear", "--plates 2,3", "--column N", "--trial N",
                  "2 \"Force A (N)\" (force)"}});
    r.push_back({"trials or plates: one time, two forces of one name",
                 rows("Time,Fz,Fz\n", 20, [](int i) { return fixed(i / 1000.0, 3) + ",1,2"; }),
                 {},
                 {"--plates 2,3", "--trial N"}});
    r.push_back({"no header and three columns",
                 rows("", 20, [](int i) { return std::to_string(i % 3) + " 5 6"; }),
                 {},
                 {"the force is not clear", "--plates 1,2", "columns found: 1 (unknown)"}});
    r.push_back({"no column named as a force",
                 rows("Time (s),Value\n", 20, [](int i) { return fixed(i / 1000.0, 3) + ",7"; }),
                 {},
                 {"no column is named as a force", "--column NAME|N", "2 \"Value\" (unknown)"}});
    r.push_back({"plates of different units",
                 rows("Time (s),Left (N),Right (kN)\n", 20,
                      [](int i) { return fixed(i / 1000.0, 3) + ",300,0.4"; }),
                 {},
                 {"different units (N and kN)", "--unit"}});
    r.push_back(
        {"a time column with samples missing",
         rows("Time (s),Fz\n", 20,
              [](int i) { return fixed((i < 10 ? i : i + 5) / 1000.0, 3) + ",700"; }),
         {},
         {"the time column is not even: from sample 10 to 11 it goes from 0.009 to 0.015 s"}});
    r.push_back({"a clock that runs at another rate half way",
                 rows("Time (s),Fz\n", 400,
                      [](int i) {
                          return fixed(i < 200 ? i / 1000.0 : 0.2 + (i - 200) / 1100.0, 5) + ",700";
                      }),
                 {},
                 {"the time column is not even: sample", "the rate changes"}});
    r.push_back({"a NaN inside the recording",
                 rows("Time (s),Fz\n", 20,
                      [](int i) {
                          return fixed(i / 1000.0, 3) + "," + (i == 7 ? std::string("NaN") : "700");
                      }),
                 {},
                 {"line 9: column 2 holds no number where the recording goes on", "a gap"}});
    r.push_back({"a blank cell inside one plate",
                 rows("Left;Right\n", 20,
                      [](int i) { return std::string("300;") + (i == 12 ? "" : "400"); }),
                 rate(1000),
                 {"line 14: column 2 holds no number"}});
    r.push_back({"a trial that is not there",
                 rows("Run #1,,Run #2,\nTime (s),Fz,Time (s),Fz\n", 20,
                      [](int i) {
                          const std::string t = fixed(i / 1000.0, 3);
                          return t + ",1," + t + ",2";
                      }),
                 trial(3),
                 {"--trial 3: the file holds 2 trials side by side"}});
    r.push_back({"the header and the time column disagree",
                 rows("Sampling frequency = 2000 Hz\nTime (s),Fz\n", 20,
                      [](int i) { return fixed(i / 1000.0, 3) + ",700"; }),
                 {},
                 {"the header says 2,000 Hz and the time column gives 1,000 Hz",
                  "the file contradicts itself"}});
    r.push_back({"a rate the analyses do not take",
                 rows("Time (s),Fz\n", 20, [](int i) { return fixed(i / 20.0, 2) + ",700"; }),
                 {},
                 {"a rate of 20 Hz (time column)", "the analyses take 100 to 10,000 Hz"}});
    r.push_back(
        {"a time without a unit that fits neither",
         rows("Time,Fz\n", 20, [](int i) { return fixed(i / 20.0, 2) + ",700"; }),
         {},
         {"column 1 \"Time\" gives no unit", "neither seconds nor milliseconds", "--rate HZ"}});
    r.push_back({"a rate given out of range",
                 rows("Fz\n", 20, force),
                 rate(50),
                 {"a rate of 50 Hz (option)", "100 to 10,000 Hz"}});
    r.push_back({"a column number past the last",
                 rows("Time (s),Fz\n", 20, [](int i) { return fixed(i / 1000.0, 3) + ",700"; }),
                 column("9"),
                 {"--column 9: the file has 2 columns"}});
    r.push_back({"a name two trials share",
                 rows("Time (s),Fz,Time (s),Fz\n", 20,
                      [](int i) {
                          const std::string t = fixed(i / 1000.0, 3);
                          return t + ",1," + t + ",2";
                      }),
                 column("fz"),
                 {"--column: \"fz\" names columns 2 and 4; give its number"}});
    r.push_back({"a name no column has",
                 rows("Time (s),Fz\n", 20, [](int i) { return fixed(i / 1000.0, 3) + ",700"; }),
                 column("Force"),
                 {"--column: no column is named \"Force\""}});
    r.push_back({"the time chosen as the force",
                 rows("Time (s),Fz\n", 20, [](int i) { return fixed(i / 1000.0, 3) + ",700"; }),
                 column("1"),
                 {"column 1 is the time or the sample index"}});
    r.push_back(
        {"a third plate",
         rows("Time,FP1,FP2,FP3\n", 20, [](int i) { return fixed(i / 1000.0, 3) + ",1,2,3"; }),
         {},
         {"more plates than two", "--plates A,B"}});
    r.push_back({"beams with one missing",
                 rows("Time,Beam 1,Beam 2,Beam 4\n", 20,
                      [](int i) { return fixed(i / 1000.0, 3) + ",1,2,3"; }),
                 {},
                 {"not beams 1 to N of one plate", "--column A+B+"}});
    r.push_back({"UTF-16 text",
                 std::string("\xFF\xFE"
                             "F\0z\0",
                             6),
                 {},
                 {"UTF-16"}});
    r.push_back({"a binary file",
                 std::string("\x02\x00\x50\x00\x01\x00\x00\x00", 8),
                 {},
                 {"not a text file", "export the force columns as text"}});
    r.push_back({"an empty file", "", {}, {"the file is empty"}});
    r.push_back({"text only", "Name: Kim\nDate: today\n", {}, {"no rows of numbers"}});
    r.push_back({"one sample", "Fz\n700\n", rate(1000), {"fewer than two samples"}});
    r.push_back({"a line longer than the reader takes",
                 "Fz\n" + std::string(kMaxExportLineBytes + 10, '7') + "\n",
                 rate(1000),
                 {"line 2 is longer than 1 MiB"}});
    return r;
}

class ForceExportRefusals : public ::testing::TestWithParam<Refusal>
{
};

void PrintTo(const Refusal& r, std::ostream* os)
{
    *os << r.what;
}

TEST_P(ForceExportRefusals, SayWhyAndWhichOptionSettlesIt)
{
    const Refusal& refusal = GetParam();
    const ExportReading r = readForceExport(refusal.text, refusal.options);
    ASSERT_FALSE(r.ok);
    EXPECT_TRUE(r.trials.empty());
    for (const std::string& part : refusal.says)
        EXPECT_NE(r.message.find(part), std::string::npos)
            << "\"" << part << "\" not in: " << r.message;
}

INSTANTIATE_TEST_SUITE_P(Refusals, ForceExportRefusals, ::testing::ValuesIn(refusals()),
                         [](const ::testing::TestParamInfo<Refusal>& info) {
                             return "refusal" + std::to_string(info.index);
                         });

} // namespace

namespace {

TEST(ForceExport, LinesWithoutSamplesAreSkippedAndCounted)
{
    std::string text = "# exported by a lab script\nTime (s),Fz (N),Note\n";
    for (int i = 0; i < 30; ++i) {
        text += fixed(i / 1000.0, 3) + "," + fixed(leftN(i), 2);
        text += i == 4 ? ",take-off,extra\n" : ",\n"; // one row with a cell more
        if (i == 10)
            text += "\n# marker: landing\n";
    }
    text += "\nMean,312.4,\nEnd of data\n";
    const ExportReading r = readForceExport(text, {});
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.trials.size(), 1u);
    ASSERT_EQ(r.trials[0].trace.size(), 30);
    EXPECT_DOUBLE_EQ(r.trials[0].trace(29), leftN(29));
    EXPECT_EQ(r.skips.blankLines, 2);
    EXPECT_EQ(r.skips.textLines, 2);
    EXPECT_EQ(r.skips.firstTextLine, 15);
    EXPECT_EQ(r.skips.raggedRows, 1);
    EXPECT_EQ(r.skips.firstRaggedRow, 7);
    EXPECT_EQ(r.skips.rowsAfterEnd, 1);
    const std::vector<std::string> remarks = readingRemarks(r);
    ASSERT_EQ(remarks.size(), 4u);
    EXPECT_EQ(remarks[0], "2 blank lines skipped");
    EXPECT_EQ(remarks[1], "2 lines that are not rows of numbers skipped (the first is line 15)");
    EXPECT_EQ(remarks[2], "1 row after the recording's last sample skipped");
}

TEST(ForceExport, TrialsSideBySideAreEachReadWithTheirOwnLength)
{
    std::string text = "Run #1,,Run #2,\nTime (s),Normal Force (N),Time (s),Normal Force (N)\n";
    for (int i = 0; i < 40; ++i) {
        const std::string t = fixed(i / 1000.0, 3);
        text += i < 25 ? t + "," + fixed(leftN(i), 2) + "," : ",,";
        text += t + "," + fixed(rightN(i), 2) + "\n";
    }
    const ExportReading r = readForceExport(text, {});
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.trials.size(), 2u);
    EXPECT_EQ(r.trials[0].trace.size(), 25);
    EXPECT_EQ(r.trials[1].trace.size(), 40);
    EXPECT_DOUBLE_EQ(r.trials[0].trace(24), leftN(24));
    EXPECT_DOUBLE_EQ(r.trials[1].trace(39), rightN(39));
    EXPECT_EQ(r.trials[0].mapping.trial, 1);
    EXPECT_EQ(r.trials[1].mapping.trial, 2);
    EXPECT_EQ(r.trials[1].mapping.trials, 2);
    EXPECT_EQ(r.trials[1].mapping.plates[0].columns, std::vector<int>{4});

    // The same file with --trial reads that one alone, mapped as it was among all.
    ExportOptions second;
    second.trial = 2;
    const ExportReading one = readForceExport(text, second);
    ASSERT_TRUE(one.ok) << one.message;
    ASSERT_EQ(one.trials.size(), 1u);
    EXPECT_EQ(one.trials[0].mapping, r.trials[1].mapping);
    EXPECT_EQ(one.trials[0].trace.total, r.trials[1].trace.total);
}

TEST(ForceExport, ColumnsFoundButNotUsedAreNamed)
{
    const std::string text = fileOf("Time,Left,Right,Combined\n", 20,
                                    [](int i) { return fixed(i / 1000.0, 3) + ",300,400,700"; });
    const ExportReading r = readForceExport(text, {});
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_EQ(r.notes[0],
              "column 4 \"Combined\" not used: the force analysed is the sum of the plates");
    ASSERT_EQ(r.columns.size(), 4u);
    EXPECT_EQ(r.columns[1].role, "left");
    EXPECT_EQ(r.columns[3].role, "total");
}

// The file is read in pieces: a line, a CR LF and a quoted cell may be cut anywhere by the end
// of a piece, and the file reads as its bytes do.
TEST(ForceExport, AFileReadsInPiecesAsItsBytesDo)
{
    TempDir dir;
    for (int shift = 0; shift < 16; ++shift) {
        SCOPED_TRACE("shift " + std::to_string(shift));
        const std::string text = fileOf(
            "\"Time (s)\";\"Fz (N)\"" + std::string(static_cast<size_t>(shift), ' ') + "\r\n",
            80'000,
            [](int i) {
                return "\"" + fixed(i / 2000.0, 4, ',') + "\";\"" + fixed(leftN(i), 2, ',') + "\"";
            },
            "\r\n");
        const std::string path = dir.file("export.csv");
        writeFileBytes(path, text);
        const ExportReading fromFile = readForceExportFile(path, {});
        const ExportReading fromBytes = readForceExport(text, {});
        ASSERT_TRUE(fromFile.ok) << fromFile.message;
        ASSERT_TRUE(fromBytes.ok) << fromBytes.message;
        ASSERT_EQ(fromFile.trials[0].trace.size(), 80'000);
        EXPECT_EQ(fromFile.trials[0].trace.total, fromBytes.trials[0].trace.total);
        EXPECT_EQ(fromFile.trials[0].mapping, fromBytes.trials[0].mapping);
        EXPECT_EQ(fromFile.skips.blankLines, 0);
    }
}

TEST(ForceExport, OnlyRegularFilesAreOpenedAndNoneBlocks)
{
    TempDir dir;
    const std::string fifo = dir.file("export.csv");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = dir.file("zero.csv");
    std::filesystem::create_symlink("/dev/zero", zero);
    struct Case
    {
        std::string path;
        const char* says;
    };
    for (const Case& c : {Case{fifo, "not a regular file"}, Case{zero, "not a regular file"},
                          Case{dir.path().string(), "a folder, not a file"},
                          Case{dir.file("missing.csv"), "No such file or directory"}}) {
        const ExportReading r = readForceExportFile(c.path, rate(1000));
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.message.find(c.says), std::string::npos) << c.path << ": " << r.message;
    }
}

TEST(ForceExport, TenThousandColumnsAreReadWhereTheForceIs)
{
    std::string header = "Time (s)";
    for (int c = 2; c < 10'000; ++c)
        header += ",Fx" + std::to_string(c);
    header += ",Fz (N)\n";
    std::string rowTail;
    for (int c = 2; c < 10'000; ++c)
        rowTail += ",0.5";
    const std::string text = fileOf(header, 200, [&](int i) {
        return fixed(i / 1000.0, 3) + rowTail + "," + fixed(leftN(i), 2);
    });
    const ExportReading r = readForceExport(text, {});
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.trials[0].trace.size(), 200);
    EXPECT_EQ(r.trials[0].mapping.plates[0].columns, std::vector<int>{10'000});
    EXPECT_DOUBLE_EQ(r.trials[0].trace(199), leftN(199));

    // Unnamed, they are refused with a list that stays short.
    std::string unnamed;
    for (int i = 0; i < 5; ++i) {
        for (int c = 0; c < 10'000; ++c)
            unnamed += (c ? " " : "") + std::to_string((i + c) % 9);
        unnamed += "\n";
    }
    const ExportReading refused = readForceExport(unnamed, {});
    ASSERT_FALSE(refused.ok);
    EXPECT_NE(refused.message.find("and 9,988 more"), std::string::npos) << refused.message;
    EXPECT_LT(refused.message.size(), 1000u);
}

TEST(ForceExport, TrialsBeyondTheMemoryBoundAreReadOneAtATime)
{
    constexpr int kTrials = 100;
    std::string header = "Time (s)";
    for (int k = 1; k <= kTrials; ++k)
        header += ",Trial " + std::to_string(k) + " (N)";
    std::string cells;
    for (int k = 0; k < kTrials; ++k)
        cells += ",7";
    const int rows = static_cast<int>(kMaxExportValues / kTrials) + 10;
    const std::string text =
        fileOf(header + "\n", rows, [&](int i) { return fixed(i / 10000.0, 4) + cells; });
    const ExportReading all = readForceExport(text, {});
    ASSERT_FALSE(all.ok);
    EXPECT_NE(all.message.find("read them one at a time with --trial N"), std::string::npos)
        << all.message;
    const ExportReading one = readForceExport(text, trial(37));
    ASSERT_TRUE(one.ok) << one.message;
    EXPECT_EQ(one.trials[0].trace.size(), rows);
    EXPECT_EQ(one.trials[0].mapping.plates[0].columns, std::vector<int>{38});
    EXPECT_EQ(one.trials[0].mapping.trials, kTrials);
}

// Ten million lines are refused at the samples a trial may have, in the memory those take: the
// reading runs in a child so that its peak is its own.
TEST(ForceExport, TenMillionLinesAreRefusedInBoundedMemory)
{
    TempDir dir;
    const std::string path = dir.file("long.txt");
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("Time (s)\tFz (N)\n", f);
        std::string block;
        for (int i = 0; i < 10'000'000; ++i) {
            char line[32];
            const int n =
                std::snprintf(line, sizeof line, "%d.%04d\t7%d\n", i / 10000, i % 10000, i % 10);
            block.append(line, static_cast<size_t>(n));
            if (block.size() > (1u << 20)) {
                std::fwrite(block.data(), 1, block.size(), f);
                block.clear();
            }
        }
        std::fwrite(block.data(), 1, block.size(), f);
        std::fclose(f);
    }
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const ExportReading r = readForceExportFile(path, {});
        const std::string said = r.ok ? "read" : r.message;
        (void)!::write(pipe[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string said;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(pipe[0], buffer, sizeof buffer)) > 0)
        said.append(buffer, static_cast<size_t>(n));
    ::close(pipe[0]);
    int status = 0;
    struct rusage usage
    {
    };
    ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
    EXPECT_NE(said.find("more than 2,000,000 samples"), std::string::npos) << said;
    // Every line kept would be 160 MB of times and forces alone.
    EXPECT_LT(usage.ru_maxrss, 120 * 1024) << "peak " << usage.ru_maxrss << " KiB";
}

} // namespace

namespace {

// The time column is what was measured: --rate is for the files without one, and says so when
// a folder-wide rate meets a file that has its own.
TEST(ForceExport, TheTimeColumnGivesTheRateAndTheOptionIsForFilesWithoutOne)
{
    const std::string timed = fileOf(
        "Time (s),Fz\n", 40, [](int i) { return fixed(i / 2000.0, 4) + "," + fixed(leftN(i), 2); });
    const ExportReading r = readForceExport(timed, rate(1200));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.trials[0].trace.rateHz(), 2000.0);
    EXPECT_EQ(r.trials[0].mapping.rateSource, RateSource::TimeColumn);
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_EQ(r.notes[0],
              "the time column gives 2,000 Hz; --rate 1,200 Hz is for files without one");

    const std::string stated =
        "Sampling rate: 1000 Hz\nFz\n" + fileOf("", 40, [](int i) { return fixed(leftN(i), 2); });
    const ExportReading given = readForceExport(stated, rate(1200));
    ASSERT_TRUE(given.ok) << given.message;
    EXPECT_EQ(given.trials[0].trace.rateHz(), 1200.0);
    EXPECT_EQ(given.trials[0].mapping.rateSource, RateSource::Option);
    EXPECT_EQ(given.notes,
              std::vector<std::string>{"the header says 1,000 Hz; --rate 1,200 Hz used"});
}

} // namespace
