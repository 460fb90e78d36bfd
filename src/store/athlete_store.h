#pragma once

// The athlete database: athletes, their trials, and each trial's metrics and quality flags.
// The data files stay the record: the database indexes them (by content hash) and caches what
// the analyses computed; it never changes or deletes a file, and can be rebuilt from them.
//
// One schema and one code path for SQLite (a file beside tensa42.cfg) and PostgreSQL (a team
// server). Every write is one transaction; values only ever reach SQL as bound parameters.
// One store object per thread.

#include "store/database_location.h"
#include "store/trial_facts.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The schema this program writes; a database with a higher one is refused untouched.
inline constexpr int kStoreSchemaVersion = 1;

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
    QString nameContains;        // case-insensitive part of the name; empty: all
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
    int64_t id = 0;
    QString uid;
    std::optional<int64_t> athleteId; // none: waits to be assigned
    QString athleteName;
    QString subjectName; // as the file names the subject
    QString subjectSex;
    QString kind;                        // "force" or "power"
    TestType testType = TestType::Force; // the analysis made, stored by its name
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
    QString station;
    int64_t indexedAt = 0;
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
    int decimals = 0; // digits worth showing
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
};

// Progress of an import: files done, files in all, the file being read. Return false to stop;
// what was committed stays.
using ImportProgress = std::function<bool(int done, int total, const QString& file)>;

struct PreparedTrial;

class AthleteStore
{
  public:
    AthleteStore();
    ~AthleteStore();
    AthleteStore(const AthleteStore&) = delete;
    AthleteStore& operator=(const AthleteStore&) = delete;

    // Opens (creating or migrating the schema as needed). False with error() naming the
    // database and the reason. A newer schema is refused and the database left as it is.
    bool open(const DatabaseLocation& location);
    void close();
    bool isOpen() const;
    const DatabaseLocation& location() const { return location_; }
    // The last failure, e.g. "database /x/tensa42.db: file is not a database".
    const QString& error() const { return error_; }
    int schemaVersion() const { return schemaVersion_; }

    // Paths inside this folder are stored relative to it.
    void setDataDirectory(const QString& directory);
    const QString& dataDirectory() const { return dataDirectory_; }
    // The station recorded with each new trial (default: the host name).
    void setStation(const QString& station) { station_ = station; }
    // The analyses' settings for trials added or reanalysed from now on (default: the
    // literature's); each trial keeps the settings it was computed with.
    void setAnalysisOptions(const AnalysisOptions& options) { analysis_ = options; }
    const AnalysisOptions& analysisOptions() const { return analysis_; }

    // --- filling
    AddResult addTrialFile(const QString& path);
    // Every .t42/.v42 below the folders (sorted), each added as addTrialFile does.
    ImportSummary importFolders(const QStringList& folders, const ImportProgress& progress = {});
    // Deletes every trial (athletes stay) and imports the folders again; exclusions, notes and
    // assignments come back for the files found again.
    ImportSummary rebuild(const QStringList& folders, const ImportProgress& progress = {});
    // Trials analysed by an older analysis version than this, or with other settings than the
    // store's analysis options (without metrics).
    std::vector<TrialRecord> trialsToReanalyse(int analysisVersion);
    int reanalysisCount(int analysisVersion);
    // Recomputes metrics and flags of those trials with the store's analysis options. Files
    // that cannot be read are listed in refused.
    ImportSummary reanalyse(int analysisVersion, const ImportProgress& progress = {});

    // --- athletes
    std::vector<AthleteRecord> athletes(const AthleteFilter& filter = {});
    std::optional<AthleteRecord> athlete(int64_t id);
    // Athletes whose name matches (trimmed, inner spaces collapsed, case-insensitive).
    std::vector<AthleteRecord> athletesNamed(const QString& name);
    std::optional<int64_t> createAthlete(const AthleteRecord& athlete);
    bool updateAthlete(const AthleteRecord& athlete); // every detail but id and uid
    bool renameAthlete(int64_t id, const QString& name);
    bool setTeam(int64_t id, const QString& team);
    // Moves every trial of gone to kept, fills kept's empty details from gone, deletes gone.
    bool mergeAthletes(int64_t kept, int64_t gone);

    // --- trials
    std::vector<TrialRecord> trials(const TrialFilter& filter);
    std::optional<TrialRecord> trial(int64_t id);
    std::vector<TrialRecord> unassignedTrials();
    bool assignTrial(int64_t trialId, int64_t athleteId);
    // Excluded trials stay listed, but trends leave them out.
    bool setTrialExcluded(int64_t trialId, bool excluded, const QString& reason);
    bool setTrialNotes(int64_t trialId, const QString& notes);
    // Removes the trial from the database; its file stays.
    bool removeTrial(int64_t trialId);
    // The absolute path of a trial's file (relative paths are under the data folder).
    QString absoluteFilePath(const TrialRecord& trial) const;

    // One athlete's values of one metric over time (whole trials, excluded ones left out).
    std::vector<TrendPoint> trend(int64_t athleteId, const QString& metric);
    // Metric names with a value for the athlete (all athletes when none), sorted.
    QStringList metricNames(std::optional<int64_t> athleteId = {});

    // Normalised form of a name for matching.
    static QString nameKey(const QString& name);

  private:
    struct Impl;
    bool fail(const QString& what);
    bool connectAndMigrate();
    // inTransaction: inside an import's transaction, which the caller ends.
    AddResult addPrepared(const PreparedTrial& prepared, bool inTransaction = false);
    bool writeAnalysis(int64_t trialId, std::optional<int64_t> athleteId, int64_t recordedAt,
                       const TrialFacts& facts);
    ImportSummary importFiles(const QStringList& files, const ImportProgress& progress);
    std::vector<TrialRecord> readTrials(const QString& where, const QVariantList& values,
                                        bool withMetrics);
    bool simpleUpdate(const QString& sql, const QVariantList& values, const QString& what);
    // The trials reanalyse takes, as a condition on trials t with its bound values.
    bool reanalysisCondition(int analysisVersion, QString& where, QVariantList& values);

    std::unique_ptr<Impl> d_;
    DatabaseLocation location_;
    QString dataDirectory_;
    QString station_;
    AnalysisOptions analysis_;
    QString error_;
    int schemaVersion_ = 0;
};
