#pragma once

// The athletes window (Subject → Athletes…): a normal window beside the main window with the
// athlete list (search, team filter), the selected athlete's trials (sortable, flags with their
// reasons, a double-click opens the trial in the main window), the trend of a chosen metric
// (hover text, a click selects the trial's row), editing (rename, merge, team, exclude and
// include, assign unassigned trials), "Use for next test", the overlay of selected trials, the
// team tab, and Print and PDF of the athlete report. It reads and writes the program's athlete
// database through a store of its own. UI thread only.

#include "core/model/subject.h"
#include "core/render/overlay_graph.h"
#include "core/render/trend_plot.h"
#include "core/reports/athlete_history.h"
#include "gui/features/app_paths.h"
#include "store/athlete_store.h"

#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QTableWidget;
class QTabWidget;
class QTreeWidget;

// A trend plot on screen: the same drawing as the printed report, with the mouse mapped to the
// trials.
class TrendPlotWidget : public QWidget
{
    Q_OBJECT

  public:
    explicit TrendPlotWidget(QWidget* parent = nullptr);
    void setInput(TrendPlotInput input);
    const TrendPlotInput& input() const { return input_; }
    const TrendPlotLayout& layout() const { return layout_; }
    // The text shown for the point under the mouse; empty when none.
    const QString& hoverText() const { return hoverText_; }
    QSize sizeHint() const override { return {520, 260}; }

  signals:
    void trialClicked(qint64 trialId);
    void hoverTextChanged(const QString& text);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    TrendPlotInput input_;
    TrendPlotLayout layout_;
    QString hoverText_;
};

// Any drawing of the seam on screen (the team page, the overlay).
class SurfaceWidget : public QWidget
{
  public:
    using Draw = std::function<void(DrawSurface&, const SurfaceRect&)>;
    explicit SurfaceWidget(QWidget* parent = nullptr) : QWidget(parent) {}
    void setDraw(Draw draw);
    QSize sizeHint() const override { return {640, 420}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Draw draw_;
};

// The overlay of two to six trials, with Print.
class OverlayWindow : public QWidget
{
  public:
    OverlayWindow(OverlayInput input, QWidget* parent);
    const OverlayInput& input() const { return input_; }
    void print(QPrinter& printer) const;

  private:
    OverlayInput input_;
};

class AthletesWindow : public QWidget
{
    Q_OBJECT

  public:
    struct Hooks
    {
        // Opens a data file in the main window as Open does (with the unsaved-data question).
        std::function<void(const QString& path)> openTrial;
        // The subject of the next test.
        std::function<void(const SubjectInfo& subject)> useForNextTest;
    };

    AthletesWindow(const AppPaths& paths, Hooks hooks, QWidget* parent = nullptr);
    ~AthletesWindow() override;

    // Opens the database again and fills the lists; false, with the reason shown in the window,
    // when it cannot be opened.
    bool reload();
    AthleteStore& store() { return store_; }

    // The athlete shown (0: none; kUnassigned: the trials waiting for an athlete).
    static constexpr int64_t kUnassigned = -1;
    void selectAthlete(int64_t id);
    int64_t selectedAthlete() const { return athleteId_; }
    const AthleteHistory& history() const { return history_; }
    // Selects the trial's row in the trials table; false when it is not listed.
    bool selectTrial(int64_t trialId);
    std::vector<int64_t> selectedTrials() const;
    void setTrendMetric(TestType testType, const std::string& metric);

    // The editing the buttons do once their questions are answered.
    bool renameAthlete(int64_t id, const QString& name);
    bool setAthleteTeam(int64_t id, const QString& team);
    QString mergeQuestion(int64_t kept, int64_t gone);
    bool mergeAthletes(int64_t kept, int64_t gone);
    bool excludeTrial(int64_t trialId, const QString& reason);
    bool includeTrial(int64_t trialId);
    bool assignTrial(int64_t trialId, int64_t athleteId);
    // The selected athlete as the subject of the next test.
    SubjectInfo subjectOfSelected() const;
    void useSelectedForNextTest();
    // The overlay of the selected trials; nullptr, with the reason, when they cannot be shown.
    OverlayWindow* showOverlay(QString& error);

    int reportPageCount() const;
    void printReport(QPrinter& printer) const;
    [[nodiscard]] bool writeReport(const QString& path, QString& error) const;
    void showTeamStatus(const std::optional<QString>& team, const std::string& metric);
    const TeamStatus& teamStatus() const { return teamStatus_; }
    void printTeamPage(QPrinter& printer) const;

    // Parts for the tests.
    QLineEdit* searchBox() const { return search_; }
    QComboBox* teamFilter() const { return teamFilter_; }
    QTreeWidget* athleteList() const { return athletes_; }
    QTableWidget* trialTable() const { return trials_; }
    TrendPlotWidget* trendPlot() const { return trend_; }
    QTabWidget* tabs() const { return tabs_; }
    // Athletes listed and not hidden by the search or the team filter.
    int visibleAthletes() const;

  private:
    void buildUi();
    void fillAthletes();
    void applyFilter();
    void fillTrials();
    void fillTrendChoices();
    void updateTrend();
    std::optional<TestType> chosenTrendType() const;
    void updateButtons();
    void report(const QString& text);
    void askRename();
    void askMerge();
    void askTeam();
    void askExclude();
    void askAssign();
    void askPrint();
    void askPdf();
    void askOverlay();
    void printTeam();
    int64_t trialIdOfRow(int row) const;
    void refreshTeam();

    AppPaths paths_;
    Hooks hooks_;
    AthleteStore store_;
    std::vector<AthleteRecord> athleteRecords_;
    std::vector<TrialRecord> trialRecords_;
    AthleteHistory history_;
    int64_t athleteId_ = 0;
    TeamStatus teamStatus_;

    QLabel* message_ = nullptr;
    QLineEdit* search_ = nullptr;
    QComboBox* teamFilter_ = nullptr;
    QTreeWidget* athletes_ = nullptr;
    QLabel* emptyHint_ = nullptr; // what fills an empty database
    QTabWidget* tabs_ = nullptr;
    QTableWidget* trials_ = nullptr;
    QComboBox* trendType_ = nullptr;
    QComboBox* trendMetric_ = nullptr;
    TrendPlotWidget* trend_ = nullptr;
    QLabel* hover_ = nullptr;
    QPushButton* rename_ = nullptr;
    QPushButton* merge_ = nullptr;
    QPushButton* team_ = nullptr;
    QPushButton* useNext_ = nullptr;
    QPushButton* exclude_ = nullptr;
    QPushButton* assign_ = nullptr;
    QPushButton* overlay_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* pdf_ = nullptr;
    QComboBox* teamStatusTeam_ = nullptr;
    QComboBox* teamStatusMetric_ = nullptr;
    SurfaceWidget* teamPage_ = nullptr;
};
