// Every command that draws writes each kind of file it offers, whether or not the session names
// a display platform: the board, the team page, the trend, the athlete report and the render of a
// recording, as PDF, PNG and SVG where they offer them.

#include "cli/run_cli.h"
#include "store_fixtures.h"

#include <fstream>
#include <iterator>

namespace {

// Two athletes' jumps on two days, imported by the command line into the home's database.
class DrawingCommands : public testing::Test
{
  protected:
    void SetUp() override
    {
        std::filesystem::create_directories(home.path() / "DATA");
        int seed = 70;
        for (const char* name : {"Anna Berg", "Ben Ott"}) {
            for (int day = 0; day < 2; ++day) {
                SimulatedTest sim = simulatedJump(0.30 + 0.01 * day, 70.0, ++seed);
                saveSimulated(home.file("DATA/" + std::to_string(seed) + ".v42"),
                              subjectNamed(name, Sex::Female), sim,
                              SquadFolder::kFirstDay + 86400 * day);
            }
        }
        ASSERT_EQ(run("db import " + shellQuoted(home.file("DATA"))).status, 0);
    }

    // The squad's names in scripts Windows-1252 lacks, as the database keeps them.
    void renameToUnicode()
    {
        for (const auto& [from, to] :
             {std::pair{"Anna Berg", kPolish}, std::pair{"Ben Ott", kHan}}) {
            ASSERT_EQ(run("db rename-athlete " + shellQuoted(from) + " " + shellQuoted(to)).status,
                      0);
        }
    }

    static constexpr const char* kPolish = "Łucja Żak";
    static constexpr const char* kHan = "李小龍";

    CliOutput run(const std::string& arguments, const std::string& environment = "")
    {
        return runShell("TZ=UTC " + environment + " " + shellQuoted(cliPath()) + " " + arguments +
                        " --home " + shellQuoted(home.path().string()));
    }

    static std::string head(const std::string& path, size_t n)
    {
        std::ifstream in(path, std::ios::binary);
        std::string bytes(n, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(n));
        return bytes.substr(0, static_cast<size_t>(in.gcount()));
    }

    TempDir home{"tensa42-drawing"};
};

TEST_F(DrawingCommands, EveryOutputOfEveryCommandThatDrawsIsWritten)
{
    const std::string recording = home.file("DATA/71.v42");
    struct Case
    {
        std::string arguments; // "-o OUT" follows
        std::vector<const char*> extensions;
    };
    const Case cases[] = {
        {"board --date 2026-09-01", {".pdf", ".png"}},
        {"db team --metric height_takeoff_velocity_cm", {".pdf", ".png"}},
        {"db trend --athlete 'Anna Berg' --metric height_takeoff_velocity_cm",
         {".pdf", ".png", ".svg"}},
        {"db report --athlete 'Anna Berg'", {".pdf", ".png"}},
        {"render " + shellQuoted(recording) + " --view curve", {".pdf", ".png", ".svg"}},
    };
    // No display at all, and the offscreen platform named.
    const std::string environments[] = {"env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY",
                                        "QT_QPA_PLATFORM=offscreen"};
    int n = 0;
    for (const Case& c : cases) {
        for (const std::string& environment : environments) {
            for (const char* extension : c.extensions) {
                const std::string out = home.file("out" + std::to_string(++n) + extension);
                const CliOutput r = run(c.arguments + " -o " + shellQuoted(out), environment);
                const std::string what = environment + " " + c.arguments + " " + extension;
                ASSERT_EQ(r.status, 0) << what << "\n" << r.out;
                const std::string magic = head(out, 8);
                if (std::string(extension) == ".pdf") {
                    EXPECT_EQ(magic.substr(0, 5), "%PDF-") << what;
                    EXPECT_FALSE(
                        runShell("pdftotext " + shellQuoted(out) + " -", false).out.empty())
                        << what;
                } else if (std::string(extension) == ".png") {
                    EXPECT_EQ(magic, "\x89PNG\r\n\x1a\n") << what;
                } else {
                    EXPECT_NE(head(out, 400).find("<svg"), std::string::npos) << what;
                }
            }
        }
    }
}

} // namespace

namespace {

// The text of an SVG's text elements in order, each run as drawn: a name set in two fonts (a
// letter and an emoji) comes in two runs, side by side.
std::string svgText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string svg((std::istreambuf_iterator<char>(in)), {});
    std::string out;
    for (size_t at = svg.find("<text"); at != std::string::npos; at = svg.find("<text", at + 1)) {
        const size_t open = svg.find('>', at), close = svg.find("</text>", at);
        if (open != std::string::npos && close != std::string::npos && open < close)
            out += svg.substr(open + 1, close - open - 1);
    }
    return out;
}

TEST_F(DrawingCommands, NamesOutsideWindows1252ArePrintedAsStored)
{
    renameToUnicode();
    // An emoji in a name as well.
    ASSERT_EQ(run("db rename-athlete " + shellQuoted(kPolish) + " 'Łucja Żak 🏃'").status, 0);
    const std::string polish = "Łucja Żak 🏃";
    struct Case
    {
        std::string arguments;
        const char* extension;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"board --date 2026-09-01", ".pdf", {polish, kHan}},
        {"db team --metric height_takeoff_velocity_cm", ".pdf", {polish, kHan}},
        {"db report --athlete " + shellQuoted(kHan), ".pdf", {kHan}},
        {"db report --athlete " + shellQuoted(polish), ".pdf", {polish}},
        {"db trend --athlete " + shellQuoted(kHan) + " --metric height_takeoff_velocity_cm",
         ".pdf",
         {std::string(kHan) + ": Jump height"}},
        {"db trend --athlete " + shellQuoted(polish) + " --metric height_takeoff_velocity_cm",
         ".pdf",
         {polish + ": Jump height"}},
        {"db trend --athlete " + shellQuoted(polish) + " --metric height_takeoff_velocity_cm",
         ".svg",
         {polish + ": Jump height"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string out = home.file("names" + std::to_string(++n) + c.extension);
        const CliOutput r = run(c.arguments + " -o " + shellQuoted(out));
        ASSERT_EQ(r.status, 0) << c.arguments << "\n" << r.out;
        const std::string text = std::string(c.extension) == ".pdf"
                                     ? runShell("pdftotext " + shellQuoted(out) + " -", false).out
                                     : svgText(out);
        for (const std::string& name : c.names)
            EXPECT_NE(text.find(name), std::string::npos) << c.arguments << ": " << name << "\n"
                                                          << text;
        EXPECT_EQ(text.find('?'), std::string::npos) << c.arguments << "\n" << text;
    }
}

} // namespace

namespace {

int occurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The team page of a squad of 1,000, a day board of 60 athletes and a report with 40 excluded
// trials: every row printed once, over as many numbered pages as it needs.
TEST_F(DrawingCommands, LongListsGoOnOverNumberedPages)
{
    const std::string data = home.file("DATA/day");
    std::filesystem::create_directories(data);
    SimulatedTest sim = simulatedJump(0.31, 70.0, 90);
    for (int i = 0; i < 60; ++i)
        saveSimulated(data + "/day" + std::to_string(i) + ".v42",
                      subjectNamed("Day " + std::to_string(100 + i), Sex::Male), sim,
                      SquadFolder::kFirstDay + 3 * 86400 + 60 * i);
    for (int i = 0; i < 40; ++i)
        saveSimulated(data + "/anna" + std::to_string(i) + ".v42",
                      subjectNamed("Anna Berg", Sex::Female), sim,
                      SquadFolder::kFirstDay + 4 * 86400 + 60 * i);
    ASSERT_EQ(run("db import " + shellQuoted(data)).status, 0);
    {
        ProgramHome where;
        QString error;
        ASSERT_TRUE(resolveProgramHome(QString::fromStdString(home.path().string()), QString(),
                                       where, error));
        StoreService store(where);
        ASSERT_TRUE(store.open(StoreService::Access::Write)) << store.error().toStdString();
        for (int i = 0; i < 938; ++i) {
            AthleteRecord a;
            a.name = QStringLiteral("Squad %1").arg(1000 + i);
            ASSERT_TRUE(store.createAthlete(a));
        }
        TrialFilter annas;
        annas.athleteId = store.findAthlete(QStringLiteral("Anna Berg")).id;
        int n = 0;
        for (const TrialRecord& t : store.trials(annas)) {
            if (t.recordedAt >= SquadFolder::kFirstDay + 4 * 86400) {
                ASSERT_TRUE(store.excludeTrial(t.id, QStringLiteral("redone %1.").arg(++n)));
            }
        }
        ASSERT_EQ(n, 40);
        ASSERT_EQ(store.athletes().size(), 1000u);
    }
    struct Case
    {
        std::string arguments;
        std::vector<std::string> rows;
        int pages;
    };
    std::vector<Case> cases = {
        {"db team --metric height_takeoff_velocity_cm", {"Anna Berg", "Ben Ott"}, 19},
        {"board --date 2026-09-04", {}, 2},
        {"db report --athlete 'Anna Berg'", {}, 3},
    };
    for (int i = 0; i < 60; ++i) {
        cases[0].rows.push_back("Day " + std::to_string(100 + i));
        cases[1].rows.push_back("Day " + std::to_string(100 + i));
    }
    for (int i = 0; i < 938; ++i)
        cases[0].rows.push_back("Squad " + std::to_string(1000 + i));
    for (int i = 1; i <= 40; ++i)
        cases[2].rows.push_back("excluded: redone " + std::to_string(i) + ".");
    int n = 0;
    for (const Case& c : cases) {
        const std::string out = home.file("long" + std::to_string(++n) + ".pdf");
        const CliOutput r = run(c.arguments + " -o " + shellQuoted(out));
        ASSERT_EQ(r.status, 0) << c.arguments << "\n" << r.out;
        const std::string text = runShell("pdftotext " + shellQuoted(out) + " -", false).out;
        for (const std::string& row : c.rows)
            EXPECT_EQ(occurrences(text, row + "\n"), 1) << c.arguments << ": " << row;
        for (int page = 1; page <= c.pages; ++page)
            EXPECT_EQ(occurrences(text, "Page " + std::to_string(page) + " of " +
                                            std::to_string(c.pages)),
                      1)
                << c.arguments << ": page " << page << "\n"
                << text.substr(0, 2000);
    }
}

} // namespace
