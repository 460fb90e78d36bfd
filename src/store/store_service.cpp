#include "store/store_service.h"

#include "core/datafiles/data_file.h"
#include "core/datafiles/safe_file.h"
#include "core/version.h"
#include "store/athlete_history_source.h"
#include "store/file_names.h"
#include "store/store_home.h"
#include "store/store_text.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

StoreService::StoreService(ProgramHome home) : home_(std::move(home))
{
    store_.setDataDirectory(home_.dataDirectory);
    store_.setStation(home_.stationId.isEmpty() ? home_.station : home_.stationId, home_.station,
                      home_.directory);
    store_.setAnalysisOptions(home_.settings.analysis);
}

StoreService::~StoreService() = default;

bool StoreService::fail(StoreFailure kind, const QString& message)
{
    failure_ = kind;
    error_ = message;
    return false;
}

bool StoreService::failFromStore()
{
    const StoreFailure kind =
        store_.failure() == StoreFailure::None ? StoreFailure::Database : store_.failure();
    return fail(kind, store_.error());
}

void StoreService::clearFailure()
{
    failure_ = StoreFailure::None;
    error_.clear();
    warning_.clear();
    sidecarsFailed_ = false;
}

void StoreService::useStation()
{
    if (home_.stationId.isEmpty())
        home_.stationId = stationIdOf(home_.directory, true);
    store_.setStation(home_.stationId, home_.station, home_.directory);
}

bool StoreService::open(Access access)
{
    close();
    clearFailure();
    created_ = false;
    const DatabaseLocation& location = home_.database;
    if (location.backend == DatabaseLocation::Backend::Sqlite &&
        !QFileInfo::exists(location.sqlitePath)) {
        // Only what adds trials makes a database, and a name given by the user only when it
        // looks like one: a typo is not quietly made into a new, empty database.
        if (access != Access::Create)
            return fail(
                StoreFailure::NotFound,
                QStringLiteral("database %1: there is no such database file").arg(location.text));
        if (home_.databaseConfigured &&
            !location.sqlitePath.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
            return fail(StoreFailure::Invalid,
                        QStringLiteral("database %1: there is no such database file, and a new "
                                       "one is made only under a name ending in .db (or give a "
                                       "postgresql:// URL)")
                            .arg(location.text));
    }
    const AthleteStore::Mode mode = access == Access::Read    ? AthleteStore::Mode::Read
                                    : access == Access::Write ? AthleteStore::Mode::Write
                                                              : AthleteStore::Mode::Create;
    if (access != Access::Read)
        useStation();
    if (!store_.open(location, mode))
        return failFromStore();
    created_ = store_.created();
    return true;
}

void StoreService::close()
{
    store_.close();
}

bool StoreService::isOpen() const
{
    return store_.isOpen();
}

void StoreService::setSettings(const AnalysisSettings& settings)
{
    home_.settings = settings;
    store_.setAnalysisOptions(settings.analysis);
}

ImportProgress StoreService::withCancel(const ImportProgress& progress)
{
    cancelled_ = false;
    return [this, progress](int done, int total, const QString& file) {
        if (cancelled_)
            return false;
        return progress ? progress(done, total, file) : true;
    };
}

// --- filling

ImportSummary StoreService::importFolders(const QStringList& folders,
                                          const ImportProgress& progress, bool keepForFolders)
{
    clearFailure();
    ImportSummary s = store_.importFolders(folders, withCancel(progress), keepForFolders);
    if (!s.failure.isEmpty())
        fail(StoreFailure::Database, s.failure);
    return s;
}

ImportSummary StoreService::addPending()
{
    clearFailure();
    ImportSummary s = addPendingRecordings(store_, home_.directory);
    if (!s.failure.isEmpty())
        fail(StoreFailure::Database, s.failure);
    return s;
}

ImportSummary StoreService::sync(const ImportProgress& progress)
{
    ImportSummary pending = addPending();
    if (!pending.failure.isEmpty())
        return pending;
    ImportSummary s;
    if (QFileInfo(home_.dataDirectory).isDir())
        s = store_.importFolders({home_.dataDirectory}, withCancel(progress));
    if (!s.failure.isEmpty()) {
        fail(StoreFailure::Database, s.failure);
    } else {
        // What other stations decided about this station's trials: a test type analysed from
        // the file here, every decision into the sidecars here.
        const ImportSummary types = store_.reanalyse(kAnalysisVersion, {}, true);
        if (!types.failure.isEmpty())
            fail(StoreFailure::Database, types.failure);
        s.refused.insert(s.refused.end(), types.refused.begin(), types.refused.end());
        if (types.failure.isEmpty())
            updateSidecars(std::nullopt, std::nullopt);
    }
    s.added += pending.added;
    s.alreadyThere += pending.alreadyThere;
    s.unassigned += pending.unassigned;
    s.refused.insert(s.refused.begin(), pending.refused.begin(), pending.refused.end());
    return s;
}

ImportSummary StoreService::rebuild(const QStringList& folders, RebuildScope scope,
                                    const ImportProgress& progress)
{
    clearFailure();
    useStation();
    RebuildRange range;
    range.everything = scope == RebuildScope::Everything;
    ImportSummary s = store_.rebuild(folders, range, withCancel(progress));
    if (!s.failure.isEmpty())
        fail(StoreFailure::Database, s.failure);
    return s;
}

int StoreService::reanalysisCount()
{
    clearFailure();
    const int count = store_.reanalysisCount(kAnalysisVersion);
    if (!store_.error().isEmpty())
        failFromStore();
    return count;
}

ImportSummary StoreService::reanalyse(const ImportProgress& progress)
{
    clearFailure();
    ImportSummary s = store_.reanalyse(kAnalysisVersion, withCancel(progress));
    if (!s.failure.isEmpty())
        fail(StoreFailure::Database, s.failure);
    return s;
}

SavedRecording StoreService::addRecording(const QString& path, const RecordingFacts& facts)
{
    clearFailure();
    SavedRecording saved;
    RecordingSidecar sidecar;
    sidecar.testType = facts.testType;
    sidecar.boxHeightM = facts.boxHeightM;
    sidecar.athleteUid = facts.athleteUid;
    sidecar.athleteName = facts.athleteName;
    auto keepSidecar = [&] {
        QString why;
        if (!sidecar.empty() && !writeRecordingSidecar(path, sidecar, why)) {
            addWarning(why);
            sidecarsFailed_ = true;
        }
    };
    auto pending = [&](const QString& why) {
        // The file is the record: its facts go beside it, and it waits for the next sync.
        keepSidecar();
        saved.state = SavedRecording::State::Pending;
        saved.message = why;
        addPendingRecording(home_.directory, path);
        // The next save connects again: a server may be back by then.
        close();
        return saved;
    };
    if (!isOpen() && !open(Access::Create))
        return pending(error_);

    TrialChoice choice;
    choice.testType = facts.testType;
    choice.boxHeightM = facts.boxHeightM;
    if (facts.athleteId || !facts.athleteUid.isEmpty()) {
        std::optional<AthleteRecord> who;
        if (facts.athleteId)
            who = store_.athlete(*facts.athleteId);
        if (!who && !facts.athleteUid.isEmpty())
            who = store_.athleteByUid(facts.athleteUid); // merged meanwhile: its uid leads on
        if (!store_.error().isEmpty() && store_.failure() == StoreFailure::Database)
            return pending(store_.error());
        if (who) {
            choice.athleteId = who->id;
            sidecar.athleteUid = who->uid;
            sidecar.athleteName = who->name;
        } else {
            addWarning(QStringLiteral("the athlete of the recording is no longer in the "
                                      "database; the subject's name decides"));
        }
    }
    keepSidecar();
    const AddResult added = store_.addTrialFile(path, choice);
    saved.trialId = added.trialId;
    saved.unassigned = added.unassigned;
    saved.message = added.message;
    switch (added.outcome) {
    case AddOutcome::Added:
        saved.state = SavedRecording::State::Added;
        updateSidecars(std::nullopt, added.trialId);
        if (facts.testType) {
            const auto t = store_.trial(added.trialId);
            if (t && t->testType != *facts.testType)
                addWarning(QStringLiteral("the recording is a %1 test, which '%2' does not fit; "
                                          "it is analysed as '%3'")
                               .arg(t->kind, QLatin1String(testTypeName(*facts.testType)),
                                    QLatin1String(testTypeName(t->testType))));
        }
        break;
    case AddOutcome::AlreadyThere:
        saved.state = SavedRecording::State::AlreadyThere;
        break;
    case AddOutcome::Refused:
        saved.state = SavedRecording::State::Refused;
        break;
    case AddOutcome::Failed:
        return pending(added.message);
    }
    return saved;
}

// --- reading

std::vector<AthleteRecord> StoreService::athletes(const AthleteFilter& filter)
{
    clearFailure();
    auto list = store_.athletes(filter);
    if (!store_.error().isEmpty())
        failFromStore();
    return list;
}

std::optional<AthleteRecord> StoreService::athlete(int64_t id)
{
    clearFailure();
    auto found = store_.athlete(id);
    if (!store_.error().isEmpty())
        failFromStore();
    return found;
}

namespace {

bool isWholeNumber(const QString& text)
{
    return !text.isEmpty() && text.size() < 16 &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

} // namespace

Lookup StoreService::findAthlete(const QString& text)
{
    clearFailure();
    Lookup found;
    auto failed = [&] {
        failFromStore();
        found.failure = StoreFailure::Database;
        found.message = error_;
        return found;
    };
    const QString t = cleanName(text);
    if (isWholeNumber(t)) {
        if (store_.athlete(t.toLongLong())) {
            found.id = t.toLongLong();
            return found;
        }
        if (!store_.error().isEmpty())
            return failed();
    }
    auto several = [&](const std::vector<AthleteRecord>& named) {
        found.message =
            QStringLiteral("several athletes are called '%1'; give one of their ids:").arg(t);
        for (const AthleteRecord& a : named)
            found.message += QStringLiteral(" %1").arg(a.id) +
                             (a.team.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(a.team));
        found.failure = StoreFailure::NotFound;
        return found;
    };
    const auto named = store_.athletesNamed(t);
    if (!store_.error().isEmpty())
        return failed();
    if (named.size() == 1) {
        found.id = named.front().id;
        return found;
    }
    if (named.size() > 1)
        return several(named);
    if (const auto byUid = store_.athleteByUid(t)) {
        found.id = byUid->id;
        return found;
    }
    if (!store_.error().isEmpty())
        return failed();
    const auto former = store_.athletesFormerlyNamed(t);
    if (!store_.error().isEmpty())
        return failed();
    if (former.size() == 1) {
        found.id = former.front().id;
        return found;
    }
    if (former.size() > 1)
        return several(former);
    found.message = QStringLiteral("no athlete '%1'").arg(t);
    found.failure = StoreFailure::NotFound;
    return found;
}

std::vector<TrialRecord> StoreService::trials(const TrialFilter& filter)
{
    clearFailure();
    auto list = store_.trials(filter);
    if (!store_.error().isEmpty())
        failFromStore();
    return list;
}

std::optional<TrialRecord> StoreService::trial(int64_t id)
{
    clearFailure();
    auto found = store_.trial(id);
    if (!store_.error().isEmpty())
        failFromStore();
    return found;
}

Lookup StoreService::findTrial(const QString& text)
{
    clearFailure();
    Lookup found;
    const QString t = text.trimmed();
    std::optional<TrialRecord> trial;
    if (isWholeNumber(t))
        trial = store_.trial(t.toLongLong());
    else if (!t.isEmpty())
        trial = store_.trialByUid(t);
    if (!store_.error().isEmpty()) {
        failFromStore();
        found.failure = StoreFailure::Database;
        found.message = error_;
        return found;
    }
    if (trial) {
        found.id = trial->id;
        return found;
    }
    found.message = QStringLiteral("no trial '%1'").arg(cleanText(t));
    found.failure = StoreFailure::NotFound;
    return found;
}

QString StoreService::absoluteFilePath(const TrialRecord& trial) const
{
    return store_.absoluteFilePath(trial);
}

std::optional<AthleteHistory> StoreService::history(int64_t athleteId)
{
    clearFailure();
    AthleteHistory h;
    if (!loadAthleteHistory(store_, athleteId, h)) {
        if (store_.error().isEmpty())
            fail(StoreFailure::NotFound, QStringLiteral("no athlete %1").arg(athleteId));
        else
            failFromStore();
        return std::nullopt;
    }
    return h;
}

std::optional<TeamStatus> StoreService::teamStatus(const std::optional<QString>& team,
                                                   TestType testType, const QString& metric,
                                                   const std::optional<SwcSettings>& swc)
{
    clearFailure();
    TeamStatus status;
    if (!loadTeamStatus(store_, team, testType, metric, swc.value_or(home_.settings.swc), status)) {
        failFromStore();
        return std::nullopt;
    }
    return status;
}

std::vector<TestType> StoreService::testTypesWithMetric(const std::optional<QString>& team,
                                                        const QString& metric)
{
    clearFailure();
    std::vector<TestType> types = store_.testTypesWithMetric(team, metric);
    if (!store_.error().isEmpty())
        failFromStore();
    return types;
}

std::vector<TrendPoint> StoreService::trend(int64_t athleteId, const QString& metric,
                                            std::optional<TestType> testType)
{
    clearFailure();
    auto points = store_.trend(athleteId, metric, testType);
    if (!store_.error().isEmpty())
        failFromStore();
    return points;
}

QStringList StoreService::metricNames(std::optional<int64_t> athleteId)
{
    clearFailure();
    auto names = store_.metricNames(athleteId);
    if (!store_.error().isEmpty())
        failFromStore();
    return names;
}

// --- decisions

bool StoreService::updateSidecars(std::optional<int64_t> athleteId, std::optional<int64_t> trialId)
{
    const std::vector<TrialFileFacts> all = store_.fileFactsOfThisStation(athleteId, trialId);
    if (!store_.error().isEmpty()) {
        addWarning(QStringLiteral("the sidecar files were not brought up to date: ") +
                   store_.error());
        return false;
    }
    bool ok = true;
    for (const TrialFileFacts& f : all) {
        const QString path = absoluteFilePath(f.trial);
        QString problem;
        const std::optional<RecordingSidecar> kept =
            readRecordingSidecar(path, f.trial.contentHash, &problem);
        if (!kept && !f.needed && problem.isEmpty())
            continue;
        // What the database knows; what it does not know stays as the file has it.
        RecordingSidecar facts = kept.value_or(RecordingSidecar());
        facts.contentHash = f.trial.contentHash;
        const RecordingSidecar& known = f.facts;
        // A decided type comes with its box (none for a type that is no drop jump).
        if (known.testType) {
            facts.testType = known.testType;
            facts.boxHeightM = known.boxHeightM;
        } else if (known.boxHeightM) {
            facts.boxHeightM = known.boxHeightM;
        }
        if (known.excluded) {
            facts.excluded = known.excluded;
            facts.excludeReason = known.excludeReason;
        }
        if (known.notes)
            facts.notes = known.notes;
        if (!known.athleteUid.isEmpty()) {
            facts.athleteUid = known.athleteUid;
            facts.athleteName = known.athleteName;
            facts.athleteSex = known.athleteSex;
            facts.formerNames = known.formerNames;
            facts.mergedUids = known.mergedUids;
        }
        if (kept && *kept == facts)
            continue;
        // Only beside the very content of the trial: a file changed or gone gets no sidecar.
        std::string bytes;
        if (!readRegularFile(nativePath(path).toStdString(), maxRecordingBytes(path), bytes).ok ||
            contentHashOf(QByteArray::fromStdString(bytes)) !=
                splitTrialKey(f.trial.contentHash).fileHash)
            continue;
        QString why;
        if (!writeRecordingSidecar(path, facts, why)) {
            addWarning(why);
            ok = false;
        }
    }
    if (!ok)
        sidecarsFailed_ = true;
    return ok;
}

void StoreService::addWarning(const QString& text)
{
    warning_ = warning_.isEmpty() ? text : warning_ + QLatin1Char('\n') + text;
}

std::optional<int64_t> StoreService::createAthlete(const AthleteRecord& athlete)
{
    clearFailure();
    const auto id = store_.createAthlete(athlete);
    if (!id)
        failFromStore();
    return id;
}

bool StoreService::renameAthlete(int64_t id, const QString& name)
{
    clearFailure();
    if (!store_.renameAthlete(id, name))
        return failFromStore();
    updateSidecars(id, std::nullopt);
    return true;
}

bool StoreService::setTeam(int64_t id, const QString& team)
{
    clearFailure();
    return store_.setTeam(id, team) || failFromStore();
}

bool StoreService::mergeAthletes(int64_t kept, int64_t gone)
{
    clearFailure();
    if (!store_.mergeAthletes(kept, gone))
        return failFromStore();
    updateSidecars(kept, std::nullopt);
    return true;
}

bool StoreService::assignTrial(int64_t trialId, int64_t athleteId)
{
    clearFailure();
    if (!store_.assignTrial(trialId, athleteId))
        return failFromStore();
    updateSidecars(std::nullopt, trialId);
    return true;
}

bool StoreService::excludeTrial(int64_t trialId, const QString& reason)
{
    clearFailure();
    if (cleanText(reason).trimmed().isEmpty())
        return fail(StoreFailure::Invalid, QStringLiteral("a trial is excluded with a reason"));
    if (cleanText(reason).simplified().size() > kMaxNoteLength)
        return fail(StoreFailure::Invalid,
                    QStringLiteral("a reason has at most %1 characters").arg(kMaxNoteLength));
    if (!store_.setTrialExcluded(trialId, true, reason))
        return failFromStore();
    updateSidecars(std::nullopt, trialId);
    return true;
}

bool StoreService::includeTrial(int64_t trialId)
{
    clearFailure();
    if (!store_.setTrialExcluded(trialId, false, QString()))
        return failFromStore();
    updateSidecars(std::nullopt, trialId);
    return true;
}

bool StoreService::setTrialNotes(int64_t trialId, const QString& notes)
{
    clearFailure();
    const QString clean = cleanText(notes).simplified();
    if (clean.size() > kMaxNoteLength)
        return fail(StoreFailure::Invalid,
                    QStringLiteral("a note has at most %1 characters, this one %2")
                        .arg(kMaxNoteLength)
                        .arg(clean.size()));
    if (!store_.setTrialNotes(trialId, clean))
        return failFromStore();
    updateSidecars(std::nullopt, trialId);
    return true;
}

bool StoreService::setTrialTestType(int64_t trialId, TestType type,
                                    std::optional<double> boxHeightM)
{
    clearFailure();
    if (boxHeightM && type != TestType::Drop)
        return fail(StoreFailure::Invalid, QStringLiteral("a box height belongs to a drop jump"));
    if (!store_.setTrialTestType(trialId, type, boxHeightM))
        return failFromStore();
    updateSidecars(std::nullopt, trialId);
    return true;
}

// --- shared

std::optional<QString> StoreService::sharedSetting(const QString& key)
{
    clearFailure();
    auto value = store_.sharedSetting(key);
    if (!store_.error().isEmpty())
        failFromStore();
    return value;
}

bool StoreService::setSharedSetting(const QString& key, const QString& value)
{
    clearFailure();
    return store_.setSharedSetting(key, value) || failFromStore();
}

std::vector<StationRecord> StoreService::stations()
{
    clearFailure();
    auto list = store_.stations();
    if (!store_.error().isEmpty())
        failFromStore();
    return list;
}

// --- for the web view

QStringList StoreService::teams()
{
    clearFailure();
    auto list = store_.teams();
    if (!store_.error().isEmpty())
        failFromStore();
    return list;
}

std::optional<StoreService::TeamView>
StoreService::teamView(const std::optional<QString>& team, TestType testType, const QString& metric)
{
    clearFailure();
    TeamView view;
    if (!loadTeamStatus(store_, team, testType, metric, home_.settings.swc, view.status,
                        &view.athleteIds)) {
        failFromStore();
        return std::nullopt;
    }
    return view;
}
