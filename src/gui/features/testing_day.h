#pragma once

// Exercise → Testing day (F6): the main window's mode for a testing day run from the keyboard.
// It docks the testing panel beside the view and runs its trials: one key arms the next trial of
// the battery for the chosen athlete; the plate is read live until it is as the protocol wants
// it (empty for a drop from a box, the athlete on it for the others); the recording starts, the
// live curve shows as for any test, and the trial monitor, fed at each display tick of the view's
// recording, ends it when the movement is over (or at the protocol's safety limit). The result
// shows at once; the trial is saved in the data folder under the athlete's name and filed in the
// database with its test type, box and athlete id. A trial whose athlete was never weighed shows
// no number and is not accepted by Space; stepping off (or Esc) while being weighed makes no
// trial. Redo keeps the file and the trial but excludes it ("redone") and arms the same trial
// again; Next goes on to the next protocol or athlete. Where each athlete stands, and the day's
// count, come from the day's trials in the database, so a restart or another battery goes on
// where the day is. The day's board lists athletes by tests.
//
// Threads: UI thread. The database is asked through a StoreWorker; the reader thread fills the
// samples, which the monitor reads below the run's count (acquire order).

#include "core/measurement/battery_plan.h"
#include "core/measurement/trial_monitor.h"
#include "core/reports/athlete_history.h"
#include "core/reports/trial_card.h"
#include "gui/features/view_feature.h"
#include "gui/features/view_recording.h"
#include "store/analysis_settings.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSize>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/features/day_board_window.h"
#include "gui/features/testing_panel.h"

#include <QDockWidget>

class QTimer;
class StoreWorker;

// A trial the panel recorded today.
struct DayTrial
{
    int64_t athleteId = 0;
    QString athlete; // the exact name, as the database keeps it
    QString athleteUid;
    std::string protocol;
    TestType test = TestType::Countermovement;
    size_t item = 0; // of the battery
    QString path;    // its data file
    int32_t startTime = 0;
    int64_t trialId = 0;     // once the database has it
    double boxHeightM = 0.0; // a drop jump's, from its protocol
    bool redone = false;
    QString weighingFailed;                 // why the trial has no body weight: it is not accepted
    TrialEnding ending = TrialEnding::None; // None: stopped with Esc or STOP
    TrialCard card;

    [[nodiscard]] bool excluded() const { return redone || !weighingFailed.isEmpty(); }
    [[nodiscard]] QString excludeReason() const
    {
        return redone ? QStringLiteral("redone") : weighingFailed;
    }
};

class TestingDay : public ViewFeature
{
  public:
    enum class Phase
    {
        Idle,      // the next trial is shown; one key arms it
        Arming,    // the plate is read until it is as the protocol wants it
        Recording, // the trial runs
        Result,    // the result is shown: accept, redo or go on
    };

    explicit TestingDay(const ViewContext& context);
    ~TestingDay() override;

    bool onCommand(int id) override;
    bool onKeyPress(int key, Qt::KeyboardModifiers modifiers) override;
    void onAnalysisSettingsChanged() override;

    void show();
    void hide();
    [[nodiscard]] bool shown() const;
    [[nodiscard]] Phase phase() const { return phase_; }
    TestingPanel* panel() const { return panel_; }
    StoreWorker& worker();
    const std::vector<DayTrial>& trials() const { return trials_; }
    const ProtocolLibrary& library() const { return library_; }
    // The protocol of the trial armed or shown, or of the next one.
    const Protocol* currentProtocol() const;
    // The protocol of the athlete's next trial (none: the battery is done).
    const Protocol* nextProtocol() const;
    // ms from the end of the last trial's recording to its result shown.
    double lastResultMs() const { return lastResultMs_; }

    // What the keys do: Space accepts and arms the next trial (or goes on to the next athlete
    // when this one is done), R redoes the trial shown, N goes on, Esc stops.
    void arm();
    void redo();
    void next();
    void cancel();
    // A new athlete with exactly this name ("female", "male" or ""): made in the database and
    // chosen. Ctrl+N offers an athlete of the same name instead, or adds a namesake told apart.
    void addAthlete(const QString& name, const QString& sex);
    void addAthlete(const AthleteRecord& record);
    DayBoardWindow* showBoard();
    // The protocols and batteries again from the home (after they changed).
    void reloadLibrary();
    // The library of the home's file; sharedProblem: why the team's could not be read.
    void useHomeLibrary(const QString& sharedProblem);

  private:
    void ensureUi();
    // The main window within its screen once the panel has taken its room.
    static void keepOnScreen(QWidget* main);
    void giveBackRoom();
    void reloadRoster(int64_t select = 0);
    void loadHistory(int64_t athleteId);
    void athleteChosen(int64_t athleteId);
    void batteryChosen();
    const Battery* battery() const;
    BatteryProgress progressOf(int64_t athleteId) const;
    // The day's trials as far as the panel knows them.
    std::vector<BoardTrial> knownDayTrials() const;
    void showDayCount();
    std::optional<size_t> nextItem() const;
    void showNext();
    void armCurrent();
    void openGate();
    void closeGate();
    void gateTick();
    void startRecording();
    void monitorTick();
    void weighPowerTrial(int32_t count);
    // The protocol weighs before the movement and the athlete was never weighed.
    bool weighingFailed() const;
    // Every force of the trial lies on Graph setup's force axis.
    static bool forceWithinAxis(const TestRecord& test, const AxisRange& axis);
    void steppedOffWhileWeighing();
    // The recording in memory is no trial: it goes, unsaved and unasked for.
    void discardRecording();
    void stopRecording();
    void recordingFinished(RecordingEnd how);
    void completeTrial(TrialEnding ending);
    // Saves the trial in memory under the athlete; its path, or empty (the operator was told).
    QString keepTrial(const Protocol& protocol, const QString& athlete);
    void fileTrial(size_t index);
    void excludeTrial(size_t index);
    void accept();
    void moveToNextAthlete();
    void newAthlete();
    void editProtocols();
    void refreshDay();

    QPointer<QDockWidget> dock_;
    QPointer<TestingPanel> panel_;
    QPointer<DayBoardWindow> board_;
    std::unique_ptr<StoreWorker> worker_;
    std::unique_ptr<QTimer> gateTimer_;
    QElapsedTimer gateClock_;
    std::optional<ArmGate> gate_;
    std::optional<TrialMonitor> monitor_;
    bool gateOpen_ = false;
    QString gateNote_; // what happened to the last recording, shown while the plate is read

    AnalysisSettings settings_;
    ProtocolLibrary library_;
    Phase phase_ = Phase::Idle;
    std::optional<Protocol> protocol_; // of the trial armed, running or shown
    size_t item_ = 0;
    int64_t athleteId_ = 0;
    QString athleteName_;  // exactly as the database keeps it
    QString athleteLabel_; // as the panel shows it
    QString athleteUid_;
    int32_t trialStart_ = 0;
    std::map<int64_t, std::vector<bool>> skipped_; // per athlete: the items the coach went past
    std::vector<BoardTrial> dayTrials_;            // of the database, read by refreshDay
    std::map<int64_t, AthleteHistory> histories_;
    std::vector<DayTrial> trials_;
    double lastResultMs_ = 0.0;
    bool prepared_ = false;
    QSize sizeBeforePanel_; // of the main window, given back when the panel goes
};
