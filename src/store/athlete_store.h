#pragma once

// The athlete database's repository: athletes, their trials, each trial's metrics and quality
// flags, and the user's decisions about them. The data files stay the record: the database
// indexes them (by content hash) and caches what the analyses computed; it never changes or
// deletes a file, and can be rebuilt from them without losing a decision.
//
// One schema and one code path for SQLite (a file beside tensa42.cfg) and PostgreSQL (a team
// server); the backends' differences live in store_connection.h, the tables in store_schema.h,
// the reading of a file in trial_preparation.h, the writing of a trial in trial_writer.h and
// the threaded import and the rebuild in import_pipeline.h. Every write is one transaction under
// the write lock; values only ever reach SQL as bound parameters.
//
// The program, the command-line tool and the web view use it through StoreService
// (store_service.h). Threads: one store object per thread; the import prepares files on other
// threads, but only this one talks to the database.

#include "store/database_location.h"
#include "store/export_import.h"
#include "store/recording_sidecar.h"
#include "store/store_connection.h"
#include "store/store_schema.h"
#include "store/trial_facts.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct AthleteRecord
{
    int64_t id = 0;
    QString uid; // stable across copies of the database
    QString name;
    QString sex; // "female", "male" or "" when not known
    std::optional<int> birthYear;
    std::optional<double> heightCm;
    QString team;
    QString externalId;
    QString notes;
    int trialCount = 0; // in lists only
};

struct AthleteFilter
{
    // Part of the name as typed: case, accents and punctuation ignored (store_text.h); empty:
    // all.
    QString nameContains;
    std::optional<QString> team; // exactly this team ("" for athletes without one)
};

struct TrialMetric
{
    QString name; // e.g. "height_flight_time_cm"
    double value = 0.0;
    QString unit;
    int decimals = 0;
    int repetition = 0; // 0: the whole trial
};

struct TrialFlag
{
    QString code; // e.g. "no_flight"
    QString reason;
};

struct TrialRecord
{
    int64_t id = 0; // never moves to another trial, never used twice
    QString uid;
    std::optional<int64_t> athleteId; // none: waits to be assigned
    QString athleteName;
    QString subjectName; // as the file names the subject
    QString subjectSex;
    QString kind;                        // "force" or "power"
    TestType testType = TestType::Force; // the analysis made, stored by its name
    bool testTypeChosen = false;         // the user chose it (else the analysis's default)
    std::optional<double> boxHeightM;    // a drop jump's, when known
    int64_t recordedAt = 0;              // seconds since 1970
    QString filePath;                    // relative to the data folder when inside it
    QString contentHash;                 // SHA-256 of the file, hex
    int sampleCount = 0;
    double bodyMass = 0.0;
    double calibrationGain = 0.0;
    double calibrationOffset = 0.0;
    bool excluded = false;
    QString excludeReason;
    QString notes;
    int analysisVersion = 0;
    QString analysisSettings;
    QString station; // the station that added it (stations() names its machine)
    int64_t indexedAt = 0;
    double rateHz = 1000.0; // samples a second
    int plates = 1;
    QString source; // another plate's export: the mapping it was read with; else empty
    std::vector<TrialMetric> metrics; // filled when asked for
    std::vector<TrialFlag> flags;
};

struct TrialFilter
{
    std::optional<int64_t> athleteId;
    bool unassignedOnly = false;
    std::optional<int64_t> since;     // recordedAt >= since
    std::optional<int64_t> until;     // recordedAt < until
    std::optional<TestType> testType; // none: all
    bool includeExcluded = true;
    bool withMetrics = true; // metrics and flags too
};

struct TrendPoint
{
    int64_t trialId = 0;
    int64_t recordedAt = 0;
    double value = 0.0;
    QString unit;
    int decimals = 0;                 // digits worth showing
    std::optional<double> boxHeightM; // a drop jump's box: values of two boxes are not one series
};

// One trial's value of one metric, for a team's status.
struct MetricValue
{
    int64_t athleteId = 0;
    int64_t trialId = 0;
    int64_t recordedAt = 0;
    double value = 0.0;
    QString unit;
    int decimals = 0;
    bool flagged = false;
    std::optional<double> boxHeightM; // a drop jump's, when known
};

// A home that adds trials to the database.
struct StationRecord
{
    QString id;
    QString host; // the machine's name
    QString home; // its home folder
    int64_t lastSeen = 0;
    int trialCount = 0;
};

enum class AddOutcome
{
    Added,
    AlreadyThere, // the same content is a trial already (also under another name)
    Refused,      // not a readable data file; the reason is in message
    Failed        // the database failed; nothing of the trial was written
};

struct AddResult
{
    AddOutcome outcome = AddOutcome::Failed;
    int64_t trialId = 0;
    bool unassigned = false; // added, but two athletes match: the user chooses
    QString message;
};

struct ImportSummary
{
    int added = 0;
    int alreadyThere = 0;
    std::vector<std::pair<QString, QString>> refused; // file, reason
    bool cancelled = false;
    QString failure; // the database failed: the import stopped here
    int unassigned = 0;
    int rebuilt = 0; // a rebuild's trials made again from their files, keeping their ids
    int removed = 0; // a rebuild's trials whose files were not found
    std::map<QString, int> removedByStation;        // those of them other stations had added
    std::vector<std::pair<QString, QString>> notes; // file, what to know of it (it was taken)
};

// Progress of an import: files done, files in all, the file being read. Return false to stop;
// what was committed stays.
using ImportProgress = std::function<bool(int done, int total, const QString& file)>;

// What the caller knows for sure about a trial it adds: the user's choices, kept as decisions.
struct TrialChoice
{
    std::optional<TestType> testType;
    std::optional<double> boxHeightM;
    std::optional<int64_t> athleteId;
};

// A trial with what its sidecar file is to say, as the database knows it.
struct TrialFileFacts
{
    TrialRecord trial; // without metrics
    RecordingSidecar facts;
    // The file alone would not give it all back: a decision, or an athlete other than the one
    // of the file's name and sex.
    bool needed = false;
};

// Which trials a rebuild replaces.
struct RebuildRange
{
    bool everything = false; // every trial of the database, whichever station added it
};

// Why a call failed, so that callers can tell the user's mistake from the database's failure.
enum class StoreFailure
{
    None,
    NotFound, // no such athlete, trial or database file
    Invalid,  // what was asked cannot be done (an empty name, merging an athlete with itself)
    Database  // the database failed: cannot connect, no right, a timeout, a full disk ...
};

struct WriteSetup;

class AthleteStore
{
  public:
    using Mode = StoreConnection::Mode;

    AthleteStore();
    ~AthleteStore();
    AthleteStore(const AthleteStore&) = delete;
    AthleteStore& operator=(const AthleteStore&) = delete;

    // Opens (creating or migrating the schema as the mode allows: Read never writes and says
    // what to do with an older schema). False with error() naming the database and the reason.
    // A newer schema is refused and the database left as it is.
    bool open(const DatabaseLocation& location, Mode mode = Mode::Create);
    void close();
    bool isOpen() const;
    // The SQLite file was made by this open().
    bool created() const { return connection_.created(); }
    const DatabaseLocation& location() const { return location_; }
    // The last failure, e.g. "database /x/tensa42.db: file is not a database".
    const QString& error() const { return error_; }
    // What kind of failure it was, and for the database's, which.
    StoreFailure failure() const { return failure_; }
    SqlProblem problem() const { return problem_; }
    int schemaVersion() const { return schemaVersion_; }
    StoreConnection& connection() { return connection_; }

    // Paths inside this folder are stored relative to it.
    void setDataDirectory(const QString& directory);
    const QString& dataDirectory() const { return dataDirectory_; }
    // The station recorded with each new trial (default: the host name), its machine's name
    // and its home, as stations() shows them.
    void setStation(const QString& station, const QString& host = {}, const QString& home = {});
    const QString& station() const { return station_; }
    // The analyses' settings for trials added or reanalysed from now on (default: the
    // literature's); each trial keeps the settings it was computed with.
    void setAnalysisOptions(const AnalysisOptions& options) { analysis_ = options; }
    const AnalysisOptions& analysisOptions() const { return analysis_; }
    // How the next imports read other plates' exports (db import's options); an import of
    // folders keeps them in each folder for the imports after it.
    void setExportImport(const ExportImportSettings& settings) { exportImport_ = settings; }

    // --- filling
    AddResult addTrialFile(const QString& path, const TrialChoice& choice = {});
    // Every .t42/.v42 below the folders (sorted), each added as addTrialFile does. One file that
    // the database refuses is counted and the others go on.
    // What setExportImport gave is kept in each folder unless keepForFolders is false.
    ImportSummary importFolders(const QStringList& folders, const ImportProgress& progress = {},
                                bool keepForFolders = true);
    ImportSummary importFiles(const QStringList& files, const ImportProgress& progress = {});
    // Makes the trials again from the files below the folders in one transaction: the trials of
    // this station below them (every trial with range.everything) are refreshed from their files
    // keeping their ids, uids and athletes, new files are added, and the trials whose files
    // were not found are removed. Killed or failing at any moment, nothing changed; readers see
    // the old or the new trials, never a mix. Decisions stay.
    ImportSummary rebuild(const QStringList& folders, RebuildRange range = {},
                          const ImportProgress& progress = {});
    // This station's trials analysed by an older analysis version than this, with other
    // settings than the store's analysis options, or as another type than a user decided
    // meanwhile (on any station); decidedTypesOnly: the last ones alone (without metrics).
    std::vector<TrialRecord> trialsToReanalyse(int analysisVersion, bool decidedTypesOnly = false);
    int reanalysisCount(int analysisVersion);
    // Recomputes metrics and flags of those trials with the store's analysis options, each as
    // its decided test type. Files that cannot be read are listed in refused.
    ImportSummary reanalyse(int analysisVersion, const ImportProgress& progress = {},
                            bool decidedTypesOnly = false);

    // --- athletes
    std::vector<AthleteRecord> athletes(const AthleteFilter& filter = {});
    std::optional<AthleteRecord> athlete(int64_t id);
    // By uid, also the uid of an athlete merged into another (that one then).
    std::optional<AthleteRecord> athleteByUid(const QString& uid);
    // Athletes whose name matches (cleaned, inner spaces collapsed, case-insensitive).
    std::vector<AthleteRecord> athletesNamed(const QString& name);
    // Athletes who had the name before a rename or a merge.
    std::vector<AthleteRecord> athletesFormerlyNamed(const QString& name);
    std::optional<int64_t> createAthlete(const AthleteRecord& athlete);
    bool updateAthlete(const AthleteRecord& athlete); // every detail but id and uid
    // The former name stays an alias: files that name it still find the athlete.
    bool renameAthlete(int64_t id, const QString& name);
    bool setTeam(int64_t id, const QString& team);
    // Moves every trial of gone to kept, fills kept's empty details from gone, deletes gone;
    // gone's name stays an alias of kept and gone's uid leads to kept.
    bool mergeAthletes(int64_t kept, int64_t gone);

    // --- trials
    std::vector<TrialRecord> trials(const TrialFilter& filter);
    std::optional<TrialRecord> trial(int64_t id);
    std::optional<TrialRecord> trialByUid(const QString& uid);
    std::vector<TrialRecord> unassignedTrials();
    // A decision: the trial stays the athlete's through rebuilds.
    bool assignTrial(int64_t trialId, int64_t athleteId);
    // Excluded trials stay listed, but trends leave them out.
    bool setTrialExcluded(int64_t trialId, bool excluded, const QString& reason);
    bool setTrialNotes(int64_t trialId, const QString& notes);
    // A decision: the trial is analysed as type from now on; its metrics are computed again
    // from its file (which must be there, unchanged), or for another station's trial by that
    // station at its next sync.
    bool setTrialTestType(int64_t trialId, TestType type, std::optional<double> boxHeightM = {});
    // The station this store adds trials as (or, for a trial of an older version, its machine)
    // added the trial: its path is a path of this home's.
    [[nodiscard]] bool isThisStations(const TrialRecord& trial) const;
    // This station's trials (of one athlete, or one trial, when given) with what their sidecar
    // files are to say.
    std::vector<TrialFileFacts> fileFactsOfThisStation(std::optional<int64_t> athleteId = {},
                                                       std::optional<int64_t> trialId = {});
    // Removes the trial from the database; its file and the decisions about it stay.
    bool removeTrial(int64_t trialId);
    // The absolute path of a trial's file (relative paths are under the data folder); empty for
    // another station's trial, whose file is on that station's machine.
    QString absoluteFilePath(const TrialRecord& trial) const;

    // One athlete's values of one metric over time (whole trials, excluded ones left out), of
    // one test type when given.
    std::vector<TrendPoint> trend(int64_t athleteId, const QString& metric,
                                  std::optional<TestType> testType = {});
    // Metric names with a value for the athlete (all athletes when none), sorted.
    QStringList metricNames(std::optional<int64_t> athleteId = {});
    // Every athlete's (of the team: "" for none; all when not given) whole-trial values of one
    // metric of one test type, excluded trials left out, by athlete and time: what a team's
    // status needs.
    std::vector<MetricValue> metricValuesOfAthletes(const std::optional<QString>& team,
                                                    TestType testType, const QString& metric);
    // The test types with whole-trial values of the metric among the team's athletes (all when
    // not given), jumps first.
    std::vector<TestType> testTypesWithMetric(const std::optional<QString>& team,
                                              const QString& metric);

    // --- shared by every station of the database
    std::optional<QString> sharedSetting(const QString& key);
    bool setSharedSetting(const QString& key, const QString& value);
    std::vector<StationRecord> stations();

    // Normalised form of a name for matching (store_text.h's nameKey).
    static QString nameKey(const QString& name);

    // --- for the web view
    // The teams there are, sorted ("" not among them).
    QStringList teams();

  private:
    bool fail(const QString& what);
    bool failWith(StoreFailure kind, const QString& message);
    void clearError()
    {
        error_.clear();
        failure_ = StoreFailure::None;
        problem_ = SqlProblem::None;
    }
    bool notOpen();
    std::vector<TrialRecord> readTrials(const QString& where, const QVariantList& values,
                                        bool withMetrics);
    bool simpleUpdate(const QString& sql, const QVariantList& values, const QString& what);
    // Sets one field of a trial's decisions (made when missing) in the open transaction.
    bool decide(const QString& contentHash, const QString& column, const QVariant& value);
    std::optional<QString> contentHashOf(int64_t trialId);
    // The trials reanalyse takes, as a condition on trials t with its bound values.
    bool reanalysisCondition(int analysisVersion, QString& where, QVariantList& values,
                             bool decidedTypesOnly = false);
    std::vector<AthleteRecord> readAthletes(const QString& where, const QVariantList& values);
    WriteSetup writeSetup() const;

    StoreConnection connection_;
    DatabaseLocation location_;
    QString dataDirectory_;
    QString station_;
    QString stationHost_;
    QString stationHome_;
    AnalysisOptions analysis_;
    ExportImportSettings exportImport_;
    QString error_;
    StoreFailure failure_ = StoreFailure::None;
    SqlProblem problem_ = SqlProblem::None;
    int schemaVersion_ = 0;
};
