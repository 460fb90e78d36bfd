#pragma once

// What the athletes window shows and works on, in one place: the athletes, the athlete chosen
// and their trials and history, the trials selected, the test type and metric of the trend,
// the team status, and the last failure. Filled from the program's store worker: every read
// and every decision runs there and answers here, so the window never waits for the database.
// A read asked for while the same read is on its way is asked again once it answers (only the
// latest answer is shown). The views follow the signals; a decision that succeeds is followed
// by the store's changed(), which reads everything again, as does a save or an import.
//
// Threads: UI thread only.

#include "core/reports/athlete_history.h"
#include "store/athlete_store.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class ProgramStore;

class AthletesState : public QObject
{
    Q_OBJECT

  public:
    // The athlete id of the trials waiting for an athlete.
    static constexpr int64_t kUnassigned = -1;

    explicit AthletesState(ProgramStore& store, QObject* parent = nullptr);

    ProgramStore& store() const { return store_; }

    // --- reads; the answers come with the signals below
    // Everything shown, read again.
    void reload();
    // The athlete whose trials are shown (0: none; kUnassigned); the trials selected go.
    void selectAthlete(int64_t id);
    // The team status of the team (none: everyone) on the metric of the test type, read while
    // wanted is true (only while it is shown: it reads every athlete).
    void setTeamWanted(std::optional<QString> team, TestType testType, const QString& metric,
                       bool wanted);

    // --- selections, for every view
    void setSelectedTrials(std::vector<int64_t> ids);
    void setTrend(std::optional<TestType> testType, const std::string& metric);

    // --- the user's decisions. False when refused at once (message() says why); otherwise
    // asked, and everything is read again once done.
    bool renameAthlete(int64_t id, const QString& name);
    bool setTeam(int64_t id, const QString& team);
    bool mergeAthletes(int64_t kept, int64_t gone);
    bool excludeTrial(int64_t trialId, const QString& reason);
    bool includeTrial(int64_t trialId);
    bool setTrialNote(int64_t trialId, const QString& note);
    // Analyses the trial as another test from its file; its metrics follow.
    bool setTrialTestType(int64_t trialId, TestType type, std::optional<double> boxHeightM);
    bool assignTrials(const std::vector<int64_t>& trialIds, int64_t athleteId);

    // --- what is shown
    const std::vector<AthleteRecord>& athletes() const { return athletes_; }
    const AthleteRecord* athlete(int64_t id) const;
    int unassignedCount() const { return unassigned_; }
    // The athlete chosen, and the one whose trials are loaded (the same once read).
    int64_t selectedAthlete() const { return selected_; }
    int64_t shownAthlete() const { return shown_; }
    const std::vector<TrialRecord>& trials() const { return trials_; }
    const TrialRecord* trial(int64_t id) const;
    // The absolute path of a shown trial's file.
    QString filePath(int64_t trialId) const;
    const AthleteHistory& history() const { return history_; }
    const std::vector<int64_t>& selectedTrials() const { return selectedTrials_; }
    std::optional<TestType> trendType() const { return trendType_; }
    const std::string& trendMetric() const { return trendMetric_; }
    const TeamStatus& teamStatus() const { return teamStatus_; }
    // The last failure or refusal; empty when all is well.
    const QString& message() const { return message_; }
    // The database's name, for the window's title.
    QString databaseName() const;

    // Reads or decisions on their way.
    [[nodiscard]] bool busy() const { return asked_ > 0; }

  signals:
    void athletesChanged();
    void trialsChanged(); // the shown athlete's trials and history
    void selectionChanged();
    void trendChanged();
    void teamStatusChanged();
    void messageChanged(const QString& message);
    // Nothing is on its way any more.
    void settled();

  private:
    // A read that is asked again when asked for while on its way.
    struct ReadState
    {
        bool onItsWay = false;
        bool again = false;
    };
    void readAthletes();
    void readTrials();
    void readTeam();
    // Runs a decision on the worker; what it failed with becomes the message.
    template <typename Job> bool decide(Job job, int64_t selectAfter = 0);
    void answered();
    void setMessage(const QString& message, bool fromRead);

    ProgramStore& store_;
    std::vector<AthleteRecord> athletes_;
    int unassigned_ = 0;
    int64_t selected_ = 0;
    int64_t shown_ = 0;
    std::vector<TrialRecord> trials_;
    std::map<int64_t, QString> paths_;
    AthleteHistory history_;
    std::vector<int64_t> selectedTrials_;
    std::optional<TestType> trendType_;
    std::string trendMetric_;
    std::optional<QString> team_;
    TestType teamTest_ = TestType::Countermovement;
    QString teamMetric_;
    bool teamWanted_ = false;
    TeamStatus teamStatus_;
    QString message_;
    bool messageFromRead_ = false;

    ReadState athletesRead_;
    ReadState trialsRead_;
    ReadState teamRead_;
    int asked_ = 0;
};
