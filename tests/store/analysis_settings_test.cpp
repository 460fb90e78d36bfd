// The analysis settings of a home (tensa42.ini, beside the database choice), and the command-line
// tool's database commands following them: a trial is stored with the settings that computed it,
// reanalyse brings the others to them, and report and team use the home's smallest worthwhile
// change.

#include "cli/run_cli.h"
#include "store/analysis_settings.h"
#include "store/store_home.h"
#include "store_fixtures.h"

#include <QSettings>

#include <sstream>

namespace {

QString qs(const TempDir& dir)
{
    return QString::fromStdString(dir.path().string());
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(line);
    }
    return out;
}

TEST(AnalysisSettings, KeptBesideTheDatabaseChoiceAndReadBack)
{
    TempDir home("tensa42-settings");
    QString error;
    ASSERT_TRUE(setConfiguredDatabase(qs(home), QStringLiteral("/srv/squad.db"), error));
    // Nothing kept yet: the literature's values.
    EXPECT_EQ(loadAnalysisSettings(qs(home)), AnalysisSettings{});

    AnalysisSettings s;
    s.analysis.takeoffThreshold = 35.0;
    s.analysis.onsetSds = 8.0;
    s.analysis.onsetRule = OnsetRule::Percent;
    s.analysis.onsetPercent = 3.5;
    s.analysis.contactLimitMs = 300.0;
    s.analysis.squatDipPercent = 2.0;
    s.swc.factor = 0.3;
    s.swc.bands["height_takeoff_velocity_cm"] = 1.5;
    ASSERT_TRUE(saveAnalysisSettings(qs(home), s, error)) << error.toStdString();
    EXPECT_EQ(loadAnalysisSettings(qs(home)), s);
    EXPECT_EQ(configuredDatabase(qs(home)), QStringLiteral("/srv/squad.db"));
    const QSettings ini(QString::fromStdString(home.file("tensa42.ini")), QSettings::IniFormat);
    EXPECT_EQ(ini.value("analysis/onset_sd").toString(), QStringLiteral("8"));
    EXPECT_EQ(ini.value("analysis/takeoff_threshold_n").toString(), QStringLiteral("35"));
    EXPECT_EQ(ini.value("analysis/onset_rule").toString(), QStringLiteral("percent"));
    EXPECT_EQ(ini.value("history/swc_height_takeoff_velocity_cm").toString(),
              QStringLiteral("1.5"));

    // A value out of range is not kept.
    s.analysis.onsetSds = 30.0;
    EXPECT_FALSE(saveAnalysisSettings(qs(home), s, error));
    EXPECT_NE(error.indexOf(QStringLiteral("onset_sd")), -1) << error.toStdString();
    EXPECT_EQ(loadAnalysisSettings(qs(home)).analysis.onsetSds, 8.0);
}

TEST(AnalysisSettings, AValueThatCannotBeUsedIsTheDefaultAndIsNamed)
{
    struct Case
    {
        const char* key;
        const char* text;
        bool refused;
    } const cases[] = {
        {"analysis/onset_sd", "25", true},          {"analysis/onset_sd", "five", true},
        {"analysis/onset_rule", "median", true},    {"analysis/hop_contact_limit_ms", "20", true},
        {"analysis/jump_onset", "median", true},    {"analysis/jump_onset", "threshold", false},
        {"history/swc_factor", "0", true},          {"history/swc_depth_cm", "-1", true},
        {"analysis/squat_dip_percent", "0", false}, // the onset's SD limit
        {"analysis/onset_sd", "7.5", false},
    };
    for (const Case& c : cases) {
        TempDir home("tensa42-settings");
        {
            QSettings ini(QString::fromStdString(home.file("tensa42.ini")), QSettings::IniFormat);
            ini.setValue(QString::fromLatin1(c.key), QString::fromLatin1(c.text));
        }
        QStringList problems;
        const AnalysisSettings s = loadAnalysisSettings(qs(home), &problems);
        const QString key = QString::fromLatin1(c.key).section(QLatin1Char('/'), 1);
        if (c.refused) {
            ASSERT_EQ(problems.size(), 1) << c.key << " " << c.text;
            EXPECT_NE(problems[0].indexOf(key), -1) << problems[0].toStdString();
            EXPECT_NE(problems[0].indexOf(QStringLiteral("the default is used")), -1);
            EXPECT_EQ(s, AnalysisSettings{}) << c.key;
        } else {
            EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
        }
    }
}

TEST(AnalysisSettings, TheSettingsCommandChangesWhatTheProgramReads)
{
    TempDir home("tensa42-settings");
    auto settings = [&](const std::string& args) {
        return runShell("LC_ALL=C " + shellQuoted(cliPath()) + " settings --home " +
                        shellQuoted(home.path().string()) + " " + args);
    };
    const CliOutput set = settings("onset_sd=7 swc_depth_cm=0.5 onset_rule=force --format csv");
    ASSERT_EQ(set.status, 0) << set.out;
    EXPECT_NE(set.out.find("\r\nonset_sd,7,SD\r\n"), std::string::npos) << set.out;
    EXPECT_NE(set.out.find("\r\nswc_depth_cm,0.5,cm\r\n"), std::string::npos) << set.out;
    AnalysisSettings expected;
    expected.analysis.onsetSds = 7.0;
    expected.analysis.onsetRule = OnsetRule::Force;
    expected.swc.bands["depth_cm"] = 0.5;
    EXPECT_EQ(loadAnalysisSettings(qs(home)), expected);

    // Nothing is written when one assignment is refused.
    struct Case
    {
        const char* args;
        const char* message;
    } const refused[] = {
        {"onset_sd=30", "onset_sd must be a number from 1 to 20 SD"},
        {"onset_rule=median", "onset_rule must be sd, force or percent"},
        {"swc_factor=5", "swc_factor must be a number from 0.05 to 2"},
        {"swc_depth_cm=-2", "swc_depth_cm must be a number above 0"},
        {"contact_limit_ms=10 onset_sd=6", "contact_limit_ms must be a number from 50 to 2000"},
        {"bogus=1", "no setting 'bogus'"},
        {"onset_sd", "give KEY=VALUE"},
    };
    for (const Case& c : refused) {
        const CliOutput r = settings(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
        EXPECT_EQ(loadAnalysisSettings(qs(home)), expected) << c.args;
    }

    // KEY= clears a band; --reset puts back the defaults.
    ASSERT_EQ(settings("swc_depth_cm=").status, 0);
    expected.swc.bands.clear();
    EXPECT_EQ(loadAnalysisSettings(qs(home)), expected);
    ASSERT_EQ(settings("--reset").status, 0);
    EXPECT_EQ(loadAnalysisSettings(qs(home)), AnalysisSettings{});
}

// The squad imported through the command line with a home whose onset is 8 SD.
class HomeSettingsCommands : public testing::Test
{
  protected:
    void SetUp() override
    {
        AnalysisSettings s;
        s.analysis.onsetSds = 8.0;
        save(s);
        const CliOutput imported = db("import " + shellQuoted(squad.dir.path().string()));
        ASSERT_EQ(imported.status, 1) << imported.out; // the broken file is refused
        ASSERT_NE(imported.out.find("added: 7"), std::string::npos) << imported.out;
    }

    void save(const AnalysisSettings& s)
    {
        QString error;
        ASSERT_TRUE(saveAnalysisSettings(qs(home), s, error)) << error.toStdString();
    }

    CliOutput db(const std::string& args)
    {
        return runShell("TZ=UTC LC_ALL=C QT_QPA_PLATFORM=offscreen " + shellQuoted(cliPath()) +
                        " db " + args + " --home " + shellQuoted(home.path().string()));
    }

    std::vector<TrialRecord> trials()
    {
        AthleteStore store;
        EXPECT_TRUE(store.open(defaultDatabaseLocation(qs(home))));
        return store.trials(TrialFilter());
    }

    SquadFolder squad;
    TempDir home{"tensa42-home"};
};

TEST_F(HomeSettingsCommands, TrialsKeepTheSettingsThatComputedThemUntilReanalysed)
{
    const std::vector<TrialRecord> stored = trials();
    ASSERT_EQ(stored.size(), 7u);
    int jumps = 0;
    for (const TrialRecord& t : stored) {
        const bool jump = t.testType == TestType::Countermovement;
        jumps += jump ? 1 : 0;
        EXPECT_EQ(t.analysisSettings.contains(QStringLiteral("onset_sd=8;")), jump)
            << t.analysisSettings.toStdString();
        if (!jump)
            continue;
        // The stored values are what the metrics command computes with the same settings.
        const std::string file = squad.dir.file(t.filePath.toStdString());
        const auto csv =
            lines(runCli("metrics --onset-sd 8 --format csv " + shellQuoted(file), false).out);
        ASSERT_EQ(csv.size(), 2u);
        EXPECT_NE(csv[1].find("onset_sd=8;"), std::string::npos) << csv[1];
        for (const TrialMetric& m : t.metrics)
            if (m.name == QStringLiteral("time_to_takeoff_ms")) {
                std::ostringstream value;
                value << "," << m.value << ",";
                EXPECT_NE(csv[1].find(value.str()), std::string::npos)
                    << value.str() << " in " << csv[1];
            }
    }
    EXPECT_EQ(jumps, 5);

    // Back to the defaults: the jumps differ from them, the force tests do not.
    save(AnalysisSettings{});
    const CliOutput r = db("reanalyse");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("reanalysed: 5"), std::string::npos) << r.out;
    for (const TrialRecord& t : trials())
        EXPECT_FALSE(t.analysisSettings.contains(QStringLiteral("onset_sd=8"))) << t.id;
    EXPECT_NE(db("reanalyse").out.find("reanalysed: 0"), std::string::npos);

    // A hand-edited file with a value out of range is said, and the default used.
    QSettings(QString::fromStdString(home.file("tensa42.ini")), QSettings::IniFormat)
        .setValue("analysis/onset_sd", "99");
    const CliOutput told = db("reanalyse");
    EXPECT_NE(told.out.find("onset_sd"), std::string::npos) << told.out;
    EXPECT_NE(told.out.find("reanalysed: 0"), std::string::npos) << told.out;
}

TEST_F(HomeSettingsCommands, ReportAndTeamUseTheHomesBandUnlessSwcIsGiven)
{
    const std::string team = "team --metric height_takeoff_velocity_cm --format csv";
    // One previous session each: without a band of its own no change counts yet.
    auto statuses = [&](const std::string& extra) {
        std::vector<std::string> out;
        const auto rows = lines(db(team + extra).out);
        for (size_t i = 1; i < rows.size(); ++i)
            out.push_back(rows[i].substr(0, rows[i].find(',')) + ":" +
                          (rows[i].find(",better,") != std::string::npos   ? "better"
                           : rows[i].find(",worse,") != std::string::npos  ? "worse"
                           : rows[i].find(",within,") != std::string::npos ? "within"
                                                                           : "?"));
        return out;
    };
    const std::vector<std::string> within = {"Anna Berg:within", "Ben Ott:within"};
    const std::vector<std::string> better = {"Anna Berg:better", "Ben Ott:better"};
    EXPECT_EQ(statuses(""), within);

    // Both jumped about 2 cm higher than before: beyond a band of 1 cm, within one of 5 cm.
    AnalysisSettings s;
    s.analysis.onsetSds = 8.0;
    s.swc.bands["height_takeoff_velocity_cm"] = 1.0;
    save(s);
    EXPECT_EQ(statuses(""), better);
    EXPECT_EQ(statuses(" --swc 5"), within);
    s.swc.bands["height_takeoff_velocity_cm"] = 5.0;
    save(s);
    EXPECT_EQ(statuses(""), within);
    EXPECT_EQ(statuses(" --swc 1"), better);

    // The printed pages say which smallest worthwhile change marks a change.
    auto pdfText = [&](const std::string& args) {
        const std::string pdf = home.file("page.pdf");
        EXPECT_EQ(db(args + " -o " + shellQuoted(pdf)).status, 0) << args;
        return runShell("pdftotext -raw " + shellQuoted(pdf) + " -", false).out;
    };
    const std::string teamPage = "team --metric height_takeoff_velocity_cm";
    const std::string report = "report --athlete 'Anna Berg'";
    EXPECT_NE(pdfText(teamPage).find("smallest worthwhile change (5 cm)"), std::string::npos);
    EXPECT_NE(pdfText(report).find("beyond 0.2 \u00d7 SD, Jump height 5 cm)"), std::string::npos)
        << pdfText(report);
    EXPECT_NE(pdfText(report + " --swc 0.5").find("beyond 0.5 in each metric's unit)"),
              std::string::npos);
    save(AnalysisSettings{});
    EXPECT_NE(pdfText(teamPage).find("smallest worthwhile change (0.2 \u00d7 SD)"),
              std::string::npos);
    EXPECT_NE(pdfText(report).find("beyond 0.2 \u00d7 SD)"), std::string::npos);
}

} // namespace
