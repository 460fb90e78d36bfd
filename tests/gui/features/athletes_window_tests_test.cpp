// The athletes window on an athlete with three tests (countermovement jumps, drop jumps from a
// 0.40 m box, isometric pulls) and a name outside Windows-1252: each test's headline metrics in
// the trial table, the trend chooser, the printed report and the team view, and the name as
// stored everywhere it is drawn.

#include "cli/run_cli.h"
#include "core/acquisition/device_link.h"
#include "core/acquisition/sample_decoder.h"
#include "core/render/athlete_pages.h"
#include "core/render/recording_surface.h"
#include "gui/app/main_window.h"
#include "gui/features/athletes_window.h"
#include "gui/features/program_store.h"
#include "gui/features/team_view.h"
#include "gui/features/trial_table.h"
#include "gui/resources/resource_ids.h"
#include "store/store_fixtures.h"

#include "../app/modal_helpers.h"

#include <QComboBox>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int32_t kFirstDay = 1767607200; // 2026-01-05 10:00 UTC
const QString kName = QStringLiteral("Łucja Żak 李");

struct Squad
{
    Squad()
    {
        std::filesystem::create_directories(tmp.path() / "DATA");
        const SubjectInfo who = subjectNamed("Lucja Zak", Sex::Female);
        uint64_t seed = 300;
        for (int day = 0; day < 3; ++day) {
            SimulatedTest jump = simulatedJump(0.30 + 0.01 * day, 62.0, ++seed);
            saveSimulated(data("cmj" + std::to_string(day) + ".v42"), who, jump,
                          kFirstDay + day * 7 * 86400);
            SimulatedTestOptions options;
            options.kind = TestKind::Force;
            options.settle = 100;
            options.limit = 6000;
            options.seed = ++seed;
            Activity drop = Activity::dropJump(0.4, 200 - 5 * day, 0.25);
            drop.kg = 62;
            SimulatedTest sim = simulateTest({drop, Activity::stand(0.0, 2.5)}, options);
            saveSimulated(data("drop" + std::to_string(day) + ".t42"), who, sim,
                          kFirstDay + day * 7 * 86400 + 600);
            options.settle = 1000;
            options.seed = ++seed;
            sim = simulateTest({Activity::stand(62, 3.0),
                                Activity::isometricPull(1800 + 50 * day, 8000, 2.0),
                                Activity::stand(0.0, 1.0)},
                               options);
            saveSimulated(data("pull" + std::to_string(day) + ".t42"), who, sim,
                          kFirstDay + day * 7 * 86400 + 1200);
        }
        ProgramHome where;
        QString error;
        EXPECT_TRUE(resolveProgramHome(home(), QString(), where, error)) << error.toStdString();
        StoreService store(where);
        EXPECT_TRUE(store.open(StoreService::Access::Create)) << store.error().toStdString();
        EXPECT_EQ(store.importFolders({QString::fromStdString(data(""))}).added, 9);
        for (const TrialRecord& t : store.trials(TrialFilter())) {
            if (t.filePath.contains(QLatin1String("drop"))) {
                EXPECT_TRUE(store.setTrialTestType(t.id, TestType::Drop, 0.40));
            } else if (t.filePath.contains(QLatin1String("pull"))) {
                EXPECT_TRUE(store.setTrialTestType(t.id, TestType::Isometric));
            }
        }
        const std::vector<AthleteRecord> athletes = store.athletes();
        EXPECT_EQ(athletes.size(), 1u);
        athlete = athletes.front().id;
        EXPECT_TRUE(store.renameAthlete(athlete, kName));
    }
    QString home() const { return QString::fromStdString(tmp.path().string()); }
    std::string data(const std::string& name) const { return tmp.file("DATA/" + name); }

    TempDir tmp{"tensa42-athletes-tests"};
    int64_t athlete = 0;
};

class AthletesWindowTests : public testing::Test
{
  protected:
    void SetUp() override
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        paths.programDirectory = squad.home();
        paths.dataDirectory = QString::fromStdString(squad.data(""));
        frame.show();
        frame.runCommand(cmd::Athletes);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* a = qobject_cast<AthletesWindow*>(w); a && a->isVisible())
                window = a;
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(waitUntil([this] { return !window->busy(); }));
        window->selectAthlete(squad.athlete);
        ASSERT_TRUE(waitUntil([this] { return !window->busy(); }));
        window->resize(1200, 800);
    }
    void shoot(QWidget* w, const char* name)
    {
        const QString dir = qEnvironmentVariable("TENSA42_SHOT_DIR");
        if (!dir.isEmpty())
            w->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
    }
    QStringList items(const char* combo) const
    {
        QStringList out;
        auto* box = window->findChild<QComboBox*>(QLatin1String(combo));
        for (int i = 0; box != nullptr && i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }

    Squad squad;
    std::unique_ptr<ProgramStore> store = openProgramStore(squad.home());
    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    AppPaths paths;
    SampleDecoder decoder{state->test, state->calibration};
    DeviceLink link{decoder};
    MainWindow frame{*state, paths, link, *store};
    AthletesWindow* window = nullptr;
};

TEST_F(AthletesWindowTests, TheTrialTableShowsEachTestsHeadlineMetrics)
{
    TrialTable* table = window->trialTable();
    ASSERT_EQ(table->rowCount(), 9);
    std::map<QString, int> column;
    for (int c = TrialTable::FirstMetricColumn; c < table->columnCount(); ++c)
        column[table->horizontalHeaderItem(c)->text()] = c;
    for (const char* title :
         {"Jump height (cm)", "RSI modified (m/s)", "RSI (m/s)", "Contact time (ms)",
          "Peak force (N)", "RFD 0-200 ms (N/s)", "Force at 100 ms (N)", "Force at 200 ms (N)"})
        EXPECT_EQ(column.count(QString::fromLatin1(title)), 1u) << title;
    // Each row fills its own test's columns, no other test's.
    struct Case
    {
        const char* test;
        std::vector<const char*> filled;
        std::vector<const char*> empty;
    };
    const Case cases[] = {
        {"Countermovement jump", {"Jump height (cm)", "RSI modified (m/s)"}, {"RSI (m/s)"}},
        {"Drop jump",
         {"RSI (m/s)", "Contact time (ms)", "Jump height (cm)"},
         {"RSI modified (m/s)", "Peak force (N)"}},
        {"Isometric pull",
         {"Peak force (N)", "RFD 0-200 ms (N/s)", "Force at 100 ms (N)", "Force at 200 ms (N)"},
         {"Jump height (cm)", "RSI (m/s)"}},
    };
    for (const Case& c : cases) {
        int rows = 0;
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->item(row, TrialTable::TestColumn)->text() != QLatin1String(c.test))
                continue;
            ++rows;
            for (const char* title : c.filled) {
                const QTableWidgetItem* cell = table->item(row, column[QLatin1String(title)]);
                EXPECT_TRUE(cell != nullptr && !cell->text().isEmpty()) << c.test << ": " << title;
            }
            for (const char* title : c.empty)
                EXPECT_EQ(table->item(row, column[QLatin1String(title)]), nullptr)
                    << c.test << ": " << title;
        }
        EXPECT_EQ(rows, 3) << c.test;
    }
    shoot(window, "athletes_window_tests_trials");
}

TEST_F(AthletesWindowTests, TheTrendChooserOffersEachTestsMetricsAndTheTitleTheName)
{
    struct Case
    {
        TestType type;
        const char* metric;
        QStringList offered;
    };
    const Case cases[] = {
        {TestType::Drop, "rsi_m_s", {"RSI", "Contact time", "Jump height"}},
        {TestType::Isometric,
         "rfd_0_200_n_s",
         {"Peak force", "RFD 0-100 ms", "RFD 0-200 ms", "Force at 100 ms", "Force at 200 ms"}},
        {TestType::Countermovement,
         "height_takeoff_velocity_cm",
         {"Jump height", "RSI modified", "Peak power/kg", "Depth"}},
    };
    for (const Case& c : cases) {
        window->setTrendMetric(c.type, c.metric);
        EXPECT_EQ(items("trendMetric"), c.offered) << testTypeName(c.type);
        const TrendPlotInput& in = window->trendPlot()->input();
        EXPECT_EQ(in.values.size(), 3u) << c.metric;
        EXPECT_EQ(in.title.rfind(kName.toStdString() + ": ", 0), 0u) << in.title;
        // The title goes onto the surface as stored.
        RecordingSurface surface;
        (void)drawTrendPlot(surface, in, {0, 0, 800, 400});
        const DrawOp* title = surface.findText(in.title);
        ASSERT_NE(title, nullptr) << in.title;
        EXPECT_TRUE(title->utf8);
    }
    window->setTrendMetric(TestType::Drop, "rsi_m_s");
    shoot(window, "athletes_window_tests_trend");
}

TEST_F(AthletesWindowTests, TheReportHasAPageForEachTestWithItsOwnMetrics)
{
    const std::string pdf = squad.tmp.file("report.pdf");
    QString error;
    ASSERT_TRUE(window->writeReport(QString::fromStdString(pdf), error)) << error.toStdString();
    const std::string text = runShell("pdftotext '" + pdf + "' -", false).out;
    for (const char* expected :
         {"Łucja Żak 李", "Page 3 of 3", "Drop jump", "RSI", "Contact time", "Isometric pull",
          "RFD 0-200 ms", "Force at 100 ms", "Force at 200 ms", "Countermovement jump"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // Every trend of every test has its values.
    EXPECT_EQ(text.find("no values"), std::string::npos) << text;
    EXPECT_EQ(text.find('?'), std::string::npos) << text;
    if (const QString dir = qEnvironmentVariable("TENSA42_SHOT_DIR"); !dir.isEmpty())
        (void)runShell("pdftoppm -r 70 -png '" + pdf + "' '" + dir.toStdString() +
                       "/report_tests'");
}

TEST_F(AthletesWindowTests, TheTeamViewComparesADropJumpWithDropJumpsOnly)
{
    window->showTeamStatus(std::nullopt, TestType::Drop, "rsi_m_s");
    ASSERT_TRUE(waitUntil([this] { return !window->busy(); }));
    const TeamStatus& status = window->teamStatus();
    EXPECT_EQ(status.testType, TestType::Drop);
    ASSERT_EQ(status.rows.size(), 1u);
    EXPECT_EQ(status.rows[0].athlete, kName.toStdString());
    EXPECT_TRUE(status.rows[0].hasValue);
    ASSERT_TRUE(status.rows[0].boxHeightM);
    EXPECT_EQ(status.rows[0].baseline.sessions, 2);
    auto* metric = window->findChild<QComboBox*>(QStringLiteral("teamStatusMetric"));
    ASSERT_NE(metric, nullptr);
    EXPECT_EQ(metric->currentText(), QStringLiteral("Drop jump: RSI"));
    // Each test's own metrics are offered, named with the test.
    for (const char* offered : {"Drop jump: Contact time", "Isometric pull: RFD 0-200 ms",
                                "Isometric pull: Force at 200 ms", "Hops: RSI, best five"})
        EXPECT_GE(metric->findText(QString::fromUtf8(offered)), 0) << offered;
    // The page names the athlete as stored, with the box.
    RecordingSurface surface;
    drawTeamPage(surface, {0, 0, 900, 400}, status);
    const DrawOp* row = surface.findText(kName.toStdString() + " (box 0.40 m)");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->utf8);
    shoot(window, "athletes_window_tests_team");
}

} // namespace
