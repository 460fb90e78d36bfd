#pragma once

// The athletes window (Subject → Athletes…): a normal window beside the main window with the
// athlete list (search, team filter), the selected athlete's trials (sortable, flags first,
// excluded trials struck through, a double-click opens the trial in the main window), the trend
// of a chosen metric (hover text, a click selects the trial's row), editing (rename, merge,
// team, exclude and include, assign unassigned trials), "Use for next test", the overlay of
// selected trials, the team tab, and Print and PDF of the athlete report.
//
// The widgets show one AthletesState, which reads and decides through the program's store
// worker: nothing here waits for the database, and the window follows every change of it (a
// save, an import, a decision) by reading again. It opens beside the main window within the
// screen and keeps its place, size and selection in the home's tensa42.ini
// ([athletes_window]). UI thread only.

#include "core/model/subject.h"
#include "core/render/overlay_graph.h"
#include "core/reports/athlete_history.h"
#include "gui/features/athletes_state.h"
#include "gui/features/overlay_window.h"
#include "gui/features/trend_plot_widget.h"

#include <QWidget>

#include <functional>
#include <optional>

class AthleteList;
class ProgramStore;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class TeamView;
class TrialTable;

class AthletesWindow : public QWidget
{
    Q_OBJECT

  public:
    struct Hooks
    {
        // Opens a data file in the main window as Open does (with the unsaved-data question).
        std::function<void(const QString& path, const QString& key)> openTrial;
        // The subject of the next test.
        std::function<void(const SubjectInfo& subject)> useForNextTest;
    };

    static constexpr int64_t kUnassigned = AthletesState::kUnassigned;

    AthletesWindow(ProgramStore& store, Hooks hooks, QWidget* parent = nullptr);
    ~AthletesWindow() override;

    AthletesState& state() { return *state_; }
    // Reads everything shown again; false, with the reason shown in the window, when there is
    // no database to read.
    bool reload();
    // Reads or decisions on their way: what the window shows may still change.
    [[nodiscard]] bool busy() const { return state_->busy(); }

    // Places the window beside the main window (or where it was last), within the screen.
    void placeBeside(QWidget* mainWindow);

    void selectAthlete(int64_t id);
    int64_t selectedAthlete() const { return state_->selectedAthlete(); }
    const AthleteHistory& history() const { return state_->history(); }
    // Selects the trial's row in the trials table; false when it is not listed.
    bool selectTrial(int64_t trialId);
    std::vector<int64_t> selectedTrials() const { return state_->selectedTrials(); }
    void setTrendMetric(TestType testType, const std::string& metric);

    // The editing the buttons do once their questions are answered: false when refused at once
    // (the window says why); otherwise asked, and the window reads again once it is done.
    bool renameAthlete(int64_t id, const QString& name);
    bool setAthleteTeam(int64_t id, const QString& team);
    QString mergeQuestion(int64_t kept, int64_t gone) const;
    bool mergeAthletes(int64_t kept, int64_t gone);
    bool excludeTrial(int64_t trialId, const QString& reason);
    bool includeTrial(int64_t trialId);
    // An empty note clears the trial's note.
    bool setTrialNote(int64_t trialId, const QString& note);
    bool setTrialTestType(int64_t trialId, TestType type, std::optional<double> boxHeightM);
    bool assignTrials(const std::vector<int64_t>& trialIds, int64_t athleteId);
    // The selected athlete as the subject of the next test.
    SubjectInfo subjectOfSelected() const;
    void useSelectedForNextTest();
    // The overlay of the selected trials; nullptr, with the reason, when they cannot be shown.
    OverlayWindow* showOverlay(QString& error);

    void printReport(QPrinter& printer) const;
    [[nodiscard]] bool writeReport(const QString& path, QString& error) const;
    // Shows the team tab on the team (none: everyone) and the metric of the test type; the
    // status is read.
    void showTeamStatus(const std::optional<QString>& team, TestType testType,
                        const std::string& metric);
    const TeamStatus& teamStatus() const { return state_->teamStatus(); }
    void printTeamPage(QPrinter& printer) const;

    // Parts for the tests.
    QLineEdit* searchBox() const;
    QComboBox* teamFilter() const;
    QTreeWidget* athleteList() const;
    TrialTable* trialTable() const { return trials_; }
    TrendPlotWidget* trendPlot() const { return trend_; }
    QTabWidget* tabs() const { return tabs_; }
    // The trial actions of the table's context menu (Open, Exclude…, Assign to…, Overlay).
    QList<QAction*> trialActions() const;
    // Athletes listed and not hidden by the search or the team filter.
    int visibleAthletes() const;
    // The message shown above the lists (a failure, a refusal); empty when none.
    QString messageText() const;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void buildUi();
    void buildTrialActions();
    void showMessage(const QString& text);
    void showAthletes();
    void showTrials();
    void showSelection();
    void fillTrendChoices();
    void showTrend();
    void chooseTrend();
    std::optional<TestType> chosenTrendType() const;
    void updateButtons();
    void updateTeamWanted();
    void askRename();
    void askMerge();
    void askTeam();
    void askExclude();
    void askNote();
    void askTestType();
    void askAssign();
    void askPrint();
    void askPdf();
    void askOverlay();
    void openTrial(int64_t trialId);
    void restoreSettings();
    void keepSettings() const;

    ProgramStore& store_;
    Hooks hooks_;
    AthletesState* state_ = nullptr;
    // The selection to bring back once the list is read (from the last run).
    int64_t restoreAthlete_ = 0;
    std::vector<int64_t> restoreTrials_;
    bool placed_ = false;

    QLabel* message_ = nullptr;
    AthleteList* list_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    TrialTable* trials_ = nullptr;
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
    QAction* openAction_ = nullptr;
    QAction* excludeAction_ = nullptr;
    QAction* testTypeAction_ = nullptr;
    QAction* noteAction_ = nullptr;
    QAction* assignAction_ = nullptr;
    QAction* overlayAction_ = nullptr;
    TeamView* teamView_ = nullptr;
};
