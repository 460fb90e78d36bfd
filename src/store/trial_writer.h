#pragma once

// Writes prepared trials into the tables, inside the caller's write transaction: the trial's
// athlete (the one given, the user's assignment of that content, the sidecar's by uid, else by
// name or former name, else made), the trial's row and its metrics and flags; or, for a rebuild,
// a reanalysis or a corrected test type, the row refreshed from its file keeping its id, uid and
// athlete.
//
// Threads: the connection's.

#include "core/version.h"
#include "store/athlete_store.h"
#include "store/trial_preparation.h"

#include <QHash>

struct WriteSetup
{
    QString dataDirectory; // paths inside it are stored relative to it
    QString station;       // the id of the home that adds
    QString stationHost;
    QString stationHome;
    int analysisVersion = kAnalysisVersion; // recorded with the metrics written
};

class TrialWriter
{
  public:
    TrialWriter(StoreConnection& connection, WriteSetup setup);

    // The athletes users assigned contents to, read once by an import (by content hash, the
    // athlete's uid); without them each trial asks.
    void setAssignments(const QHash<QString, QString>* byHash) { assignments_ = byHash; }

    // A trial whose content is not there yet. Added, AlreadyThere (the content came meanwhile)
    // or Failed (connection().problem() tells a refused value from a failed database).
    AddResult insert(const PreparedTrial& prepared, const TrialChoice& choice = {});

    // The trial's cached facts, metrics and flags made again from its prepared file. moveHere:
    // a rebuild's, the trial becomes this station's with this file's path. False on failure.
    bool refresh(int64_t trialId, std::optional<int64_t> athleteId, const PreparedTrial& prepared,
                 bool moveHere);

    // The athlete a uid names, following merges.
    std::optional<int64_t> athleteIdByUid(const QString& uid);

    // How a file's path is stored: relative to the data folder when inside it.
    QString storedPath(const QString& absolutePath) const;

  private:
    // An athlete as a file and its sidecar describe it.
    struct AthleteFacts
    {
        QString uid; // empty: not known
        QString name;
        QString sex;
        QStringList formerNames;
        QStringList mergedUids;
    };
    std::optional<int64_t> athleteFor(const PreparedTrial& prepared, bool& unassigned, bool& made);
    std::optional<int64_t> makeAthlete(const AthleteFacts& who, const TrialFacts& facts);
    bool keepFormerIdentities(int64_t athleteId, const QString& uid, const AthleteFacts& who);
    // The one athlete that a sidecar's athlete, not known by its uid, already is: one it took in
    // by a merge, or one made from the same name alone.
    std::optional<int64_t> sameAthleteUnderAnotherUid(const AthleteFacts& who);
    bool madeFromAName(int64_t athleteId, const QString& uid);
    // The athlete becomes who: its uid, name and sex; what it was stays a former identity.
    bool takeIdentity(int64_t athleteId, const AthleteFacts& who);
    // The decisions of the trial's sidecar, where the database holds none for its content.
    bool restoreDecisions(const PreparedTrial& prepared);
    bool writeAnalysis(int64_t trialId, std::optional<int64_t> athleteId, int64_t recordedAt,
                       const TrialFacts& facts);
    bool noteStation();

    StoreConnection& c_;
    WriteSetup setup_;
    const QHash<QString, QString>* assignments_ = nullptr;
    bool stationNoted_ = false;
};

// Sets one column of a content's decisions (made when missing) in the open transaction. column
// is one of trial_decisions' own, never a caller's text.
[[nodiscard]] bool writeDecision(StoreConnection& connection, const QString& contentHash,
                                 const QString& column, const QVariant& value);

// In the open transaction: every trial of gone becomes kept's, kept takes the details it lacks
// from gone, gone's names stay former names of kept and gone's uid leads to kept; gone goes.
[[nodiscard]] bool mergeInto(StoreConnection& connection, const AthleteRecord& kept,
                             const AthleteRecord& gone);

// The stable uid of a trial of this content: the same in every database.
[[nodiscard]] QString trialUidOf(const QString& contentHash);

// The uid of an athlete made from a file's name and sex alone: the same in every database that
// adds the file, so that a database made again from the folders gives the athlete back.
[[nodiscard]] QString athleteUidOfName(const QString& name, const QString& sex);

// NULL-able values as Qt SQL binds them.
QVariant optionalId(const std::optional<int64_t>& v);
QVariant optionalDouble(const std::optional<double>& v);
QVariant optionalInt(const std::optional<int>& v);
