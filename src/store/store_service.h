#pragma once

// The athlete database's application layer: everything the program, the command-line tool and
// the web view do with the database goes through here (import, sync, rebuild, reanalysis, the
// saves of recordings, the history and team queries, and the user's decisions). It owns one
// connection and the home it serves; widgets and pages never open a database themselves.
//
// Threads: a service and its connection belong to the thread that opened it. The command-line
// tool calls it directly; the program runs one on a worker thread (store_worker.h) and asks it
// through signals. cancel() is the one call from another thread: it stops the running import,
// rebuild or reanalysis at the next file, keeping what was committed.

#include "core/analysis/test_analysis.h"
#include "core/reports/athlete_history.h"
#include "store/athlete_store.h"
#include "store/program_home.h"
#include "store/recording_sidecar.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

// A recording just saved, with what its caller knows for sure about it: a protocol's test type
// (a drop jump's box height) and the athlete of a session, by id. Without them the analysis's
// default and the subject's name decide, as for an import. They are kept as decisions and in
// the recording's sidecar file (recording_sidecar.h), so that a rebuild finds them again.
struct RecordingFacts
{
    std::optional<TestType> testType;
    std::optional<int64_t> athleteId;
    std::optional<double> boxHeightM;
    // The athlete's uid and exact name as the caller has them: they go into the sidecar when
    // the database cannot be reached, and the uid finds the athlete when the id has gone (a
    // merge).
    QString athleteUid;
    QString athleteName;
};

// A save that reached the database, or the reason it waits in the home's pending list.
struct SavedRecording
{
    enum class State
    {
        Added,
        AlreadyThere,
        Refused, // the file cannot be read as a recording
        Pending  // the database failed; the file waits for the next sync
    };
    State state = State::Pending;
    int64_t trialId = 0;
    bool unassigned = false; // added, but two athletes fit the name
    QString message;         // the reason when Refused or Pending
};

// Which trials a rebuild replaces: those of this home's station whose files lie below the
// folders given, or every trial of the database (an explicit choice).
enum class RebuildScope
{
    Folders,
    Everything
};

// How an athlete or a trial was named on a command line or in a URL: an id, a uid or a name.
struct Lookup
{
    int64_t id = 0; // 0: not found; message says why (several fit: their ids)
    QString message;
    StoreFailure failure = StoreFailure::None; // Database when the database failed
};

class StoreService
{
  public:
    enum class Access
    {
        Read,  // read-only; never creates a database, works on a read-only file or mount
        Write, // changes decisions; the database must exist
        Create // adds trials; creates the database when it is missing
    };

    explicit StoreService(ProgramHome home);
    ~StoreService();
    StoreService(const StoreService&) = delete;
    StoreService& operator=(const StoreService&) = delete;

    // Opens the home's database. False with error() naming the database and the reason.
    [[nodiscard]] bool open(Access access);
    void close();
    [[nodiscard]] bool isOpen() const;
    // The database was made by this open() (Access::Create): its callers say where.
    [[nodiscard]] bool created() const { return created_; }

    const ProgramHome& home() const { return home_; }
    // New analysis settings (the program's dialog): trials added from now on use them.
    void setSettings(const AnalysisSettings& settings);

    // The last failure: its kind and a sentence naming the database.
    [[nodiscard]] StoreFailure failure() const { return failure_; }
    [[nodiscard]] const QString& error() const { return error_; }
    // What went wrong beside the last call's success, e.g. a sidecar that could not be written;
    // empty when nothing did.
    [[nodiscard]] const QString& warning() const { return warning_; }
    // The last call's decision is in the database, but a sidecar file beside a recording could
    // not be written (a full disk): the next sync writes it.
    [[nodiscard]] bool sidecarsFailed() const { return sidecarsFailed_; }
    // The trial was added by this home's station: its file is here.
    [[nodiscard]] bool isThisStations(const TrialRecord& trial) const
    {
        return store_.isThisStations(trial);
    }
    // The schema version of the open database.
    [[nodiscard]] int schemaVersion() const { return store_.schemaVersion(); }

    // Any thread: stops the running import, rebuild or reanalysis at the next file.
    void cancel() { cancelled_ = true; }

    // --- filling
    // How the next imports read other plates' exports; kept in each folder imported.
    void setExportImport(const ExportImportSettings& settings) { store_.setExportImport(settings); }
    ImportSummary importFolders(const QStringList& folders, const ImportProgress& progress = {},
                                bool keepForFolders = true);
    // The recordings of the pending list, then every new one in the home's DATA folder.
    ImportSummary sync(const ImportProgress& progress = {});
    // Makes the trials of the scope again from the folders in one transaction: killed at any
    // moment, the database stays as it was. Decisions and trial ids stay.
    ImportSummary rebuild(const QStringList& folders, RebuildScope scope,
                          const ImportProgress& progress = {});
    // Trials analysed by an older analysis version or with other settings than the home's.
    [[nodiscard]] int reanalysisCount();
    ImportSummary reanalyse(const ImportProgress& progress = {});
    // A recording just saved: added at once, or kept in the home's pending list.
    SavedRecording addRecording(const QString& path, const RecordingFacts& facts = {});
    // The recordings waiting in the home's pending list.
    ImportSummary addPending();

    // --- reading
    std::vector<AthleteRecord> athletes(const AthleteFilter& filter = {});
    std::optional<AthleteRecord> athlete(int64_t id);
    // By id, uid or name (a former name of a merged or renamed athlete too).
    Lookup findAthlete(const QString& text);
    std::vector<TrialRecord> trials(const TrialFilter& filter);
    std::optional<TrialRecord> trial(int64_t id);
    // By id or uid.
    Lookup findTrial(const QString& text);
    QString absoluteFilePath(const TrialRecord& trial) const;
    // Every trial of the athlete with its whole-trial metrics and flags.
    std::optional<AthleteHistory> history(int64_t athleteId);
    // Each athlete of the team (none: everyone) on one metric of one test type, against their
    // own baseline of that test, with the home's smallest worthwhile change.
    // swc: another smallest worthwhile change than the home's (the command line's --swc).
    std::optional<TeamStatus> teamStatus(const std::optional<QString>& team, TestType testType,
                                         const QString& metric,
                                         const std::optional<SwcSettings>& swc = {});
    // The test types with values of the metric among the team (none: everyone), jumps first:
    // those a team's status of the metric can be asked for.
    std::vector<TestType> testTypesWithMetric(const std::optional<QString>& team,
                                              const QString& metric);
    std::vector<TrendPoint> trend(int64_t athleteId, const QString& metric,
                                  std::optional<TestType> testType = {});
    QStringList metricNames(std::optional<int64_t> athleteId = {});

    // --- the user's decisions: kept apart from the cache, so rebuilds never lose them
    std::optional<int64_t> createAthlete(const AthleteRecord& athlete);
    [[nodiscard]] bool renameAthlete(int64_t id, const QString& name);
    [[nodiscard]] bool setTeam(int64_t id, const QString& team);
    [[nodiscard]] bool mergeAthletes(int64_t kept, int64_t gone);
    [[nodiscard]] bool assignTrial(int64_t trialId, int64_t athleteId);
    [[nodiscard]] bool excludeTrial(int64_t trialId, const QString& reason);
    [[nodiscard]] bool includeTrial(int64_t trialId);
    // The trial's note (cleaned, at most kMaxNoteLength characters); an empty one clears it.
    [[nodiscard]] bool setTrialNotes(int64_t trialId, const QString& notes);
    // Corrects a trial's test type (and a drop jump's box height); its metrics are computed
    // again from its file, and its sidecar says so from now on.
    [[nodiscard]] bool setTrialTestType(int64_t trialId, TestType type,
                                        std::optional<double> boxHeightM = {});

    // --- what every station of the database shares (a testing day's protocols, ...)
    std::optional<QString> sharedSetting(const QString& key);
    [[nodiscard]] bool setSharedSetting(const QString& key, const QString& value);
    // The homes that added trials, with their machines' names.
    std::vector<StationRecord> stations();

    // --- for a caller that runs one job after another on one service (the program's worker)
    // Forgets the last failure, so that failure() after the next call is that call's own.
    void clearFailure();

    // --- for the web view
    // The teams there are, sorted ("" not among them).
    QStringList teams();
    // teamStatus() with the athlete of each row, for links.
    struct TeamView
    {
        TeamStatus status;
        std::vector<int64_t> athleteIds; // one per row
    };
    std::optional<TeamView> teamView(const std::optional<QString>& team, TestType testType,
                                     const QString& metric);

  private:
    bool fail(StoreFailure kind, const QString& message);
    bool failFromStore();
    ImportProgress withCancel(const ImportProgress& progress);
    // The station id of the home, made on the first write.
    void useStation();
    // Brings the sidecar files of this station's trials (one athlete's, or one trial, when
    // given) up to date with the database: written where one is there, or where the file alone
    // would not give back what the database knows. Another station's trials get theirs from
    // that station's next sync. A failure becomes the warning; false then.
    bool updateSidecars(std::optional<int64_t> athleteId, std::optional<int64_t> trialId);
    void addWarning(const QString& text);

    ProgramHome home_;
    AthleteStore store_;
    bool created_ = false;
    StoreFailure failure_ = StoreFailure::None;
    QString error_;
    QString warning_;
    bool sidecarsFailed_ = false;
    std::atomic<bool> cancelled_{false};
};
