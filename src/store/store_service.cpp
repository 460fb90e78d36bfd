#include "store/store_service.h"

#include "core/version.h"
#include "store/athlete_history_source.h"
#include "store/store_home.h"

#include <QDir>
#include <QFileInfo>

StoreService::StoreService(ProgramHome home) : home_(std::move(home))
{
    store_.setDataDirectory(home_.dataDirectory);
    store_.setStation(home_.station);
    store_.setAnalysisOptions(home_.settings.analysis);
}

StoreService::~StoreService() = default;

bool StoreService::fail(StoreFailure kind, const QString& message)
{
    failure_ = kind;
    error_ = message;
    return false;
}

bool StoreService::failFromStore(StoreFailure kind)
{
    return fail(kind, store_.error());
}

bool StoreService::open(Access access)
{
    close();
    failure_ = StoreFailure::None;
    error_.clear();
    created_ = false;
    const DatabaseLocation& location = home_.database;
    if (location.backend == DatabaseLocation::Backend::Sqlite &&
        !QFileInfo::exists(location.sqlitePath)) {
        if (access != Access::Create)
            return fail(
                StoreFailure::NotFound,
                QStringLiteral("database %1: there is no such database file").arg(location.text));
        created_ = true;
    }
    if (!store_.open(location)) {
        created_ = false;
        return failFromStore();
    }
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

ImportSummary StoreService::importFolders(const QStringList& folders,
                                          const ImportProgress& progress)
{
    return store_.importFolders(folders, withCancel(progress));
}

ImportSummary StoreService::addPending()
{
    return addPendingRecordings(store_, home_.directory);
}

ImportSummary StoreService::sync(const ImportProgress& progress)
{
    ImportSummary pending = addPending();
    if (!pending.failure.isEmpty())
        return pending;
    ImportSummary s;
    if (QFileInfo(home_.dataDirectory).isDir())
        s = store_.importFolders({home_.dataDirectory}, withCancel(progress));
    s.added += pending.added;
    s.alreadyThere += pending.alreadyThere;
    s.unassigned += pending.unassigned;
    s.refused.insert(s.refused.begin(), pending.refused.begin(), pending.refused.end());
    return s;
}

ImportSummary StoreService::rebuild(const QStringList& folders, RebuildScope,
                                    const ImportProgress& progress)
{
    return store_.rebuild(folders, withCancel(progress));
}

int StoreService::reanalysisCount()
{
    return store_.reanalysisCount(kAnalysisVersion);
}

ImportSummary StoreService::reanalyse(const ImportProgress& progress)
{
    return store_.reanalyse(kAnalysisVersion, withCancel(progress));
}

SavedRecording StoreService::addRecording(const QString& path, const RecordingFacts& facts)
{
    SavedRecording saved;
    auto pending = [&](const QString& why) {
        saved.state = SavedRecording::State::Pending;
        saved.message = why;
        addPendingRecording(home_.directory, path);
        // The next save connects again: a server may be back by then.
        close();
        return saved;
    };
    if (!isOpen() && !open(Access::Create))
        return pending(error_);
    const AddResult added = store_.addTrialFile(path);
    saved.trialId = added.trialId;
    saved.unassigned = added.unassigned;
    saved.message = added.message;
    switch (added.outcome) {
    case AddOutcome::Added:
        saved.state = SavedRecording::State::Added;
        break;
    case AddOutcome::AlreadyThere:
        saved.state = SavedRecording::State::AlreadyThere;
        break;
    case AddOutcome::Refused:
        saved.state = SavedRecording::State::Refused;
        return saved;
    case AddOutcome::Failed:
        return pending(added.message);
    }
    if (saved.state == SavedRecording::State::Added) {
        if (facts.athleteId && store_.assignTrial(saved.trialId, *facts.athleteId))
            saved.unassigned = false;
        if (facts.testType)
            (void)setTrialTestType(saved.trialId, *facts.testType);
    }
    return saved;
}

std::vector<AthleteRecord> StoreService::athletes(const AthleteFilter& filter)
{
    auto list = store_.athletes(filter);
    if (!store_.error().isEmpty())
        failFromStore();
    return list;
}

std::optional<AthleteRecord> StoreService::athlete(int64_t id)
{
    return store_.athlete(id);
}

Lookup StoreService::findAthlete(const QString& text)
{
    Lookup found;
    bool number = false;
    const qlonglong id = text.trimmed().toLongLong(&number);
    if (number && id > 0 && store_.athlete(id)) {
        found.id = id;
        return found;
    }
    const auto named = store_.athletesNamed(text);
    if (named.size() == 1) {
        found.id = named.front().id;
        return found;
    }
    if (named.empty()) {
        for (const AthleteRecord& a : store_.athletes())
            if (a.uid == text.trimmed()) {
                found.id = a.id;
                return found;
            }
        found.message = QStringLiteral("no athlete '%1'").arg(text);
        return found;
    }
    found.message =
        QStringLiteral("several athletes are called '%1'; give one of their ids:").arg(text);
    for (const AthleteRecord& a : named)
        found.message += QStringLiteral(" %1").arg(a.id) +
                         (a.team.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(a.team));
    return found;
}

std::vector<TrialRecord> StoreService::trials(const TrialFilter& filter)
{
    auto list = store_.trials(filter);
    if (!store_.error().isEmpty())
        failFromStore();
    return list;
}

std::optional<TrialRecord> StoreService::trial(int64_t id)
{
    return store_.trial(id);
}

Lookup StoreService::findTrial(const QString& text)
{
    Lookup found;
    bool number = false;
    const qlonglong id = text.trimmed().toLongLong(&number);
    if (number && id > 0) {
        found.id = id;
        return found;
    }
    found.message = QStringLiteral("no trial '%1'").arg(text);
    return found;
}

QString StoreService::absoluteFilePath(const TrialRecord& trial) const
{
    return store_.absoluteFilePath(trial);
}

std::optional<AthleteHistory> StoreService::history(int64_t athleteId)
{
    AthleteHistory h;
    if (!loadAthleteHistory(store_, athleteId, h)) {
        failFromStore(store_.error().isEmpty() ? StoreFailure::NotFound : StoreFailure::Database);
        return std::nullopt;
    }
    return h;
}

std::optional<TeamStatus> StoreService::teamStatus(const std::optional<QString>& team,
                                                   const QString& metric)
{
    TeamStatus status;
    if (!loadTeamStatus(store_, team, metric, home_.settings.swc, status)) {
        failFromStore();
        return std::nullopt;
    }
    return status;
}

std::vector<TrendPoint> StoreService::trend(int64_t athleteId, const QString& metric,
                                            std::optional<TestType> testType)
{
    auto points = store_.trend(athleteId, metric);
    if (testType) {
        TrialFilter filter;
        filter.athleteId = athleteId;
        filter.testType = testType;
        filter.withMetrics = false;
        std::vector<int64_t> ofType;
        for (const TrialRecord& t : store_.trials(filter))
            ofType.push_back(t.id);
        std::erase_if(points, [&](const TrendPoint& p) {
            return std::find(ofType.begin(), ofType.end(), p.trialId) == ofType.end();
        });
    }
    return points;
}

QStringList StoreService::metricNames(std::optional<int64_t> athleteId)
{
    return store_.metricNames(athleteId);
}

std::optional<int64_t> StoreService::createAthlete(const AthleteRecord& athlete)
{
    const auto id = store_.createAthlete(athlete);
    if (!id)
        failFromStore();
    return id;
}

bool StoreService::renameAthlete(int64_t id, const QString& name)
{
    return store_.renameAthlete(id, name) || failFromStore();
}

bool StoreService::setTeam(int64_t id, const QString& team)
{
    return store_.setTeam(id, team) || failFromStore();
}

bool StoreService::mergeAthletes(int64_t kept, int64_t gone)
{
    return store_.mergeAthletes(kept, gone) || failFromStore();
}

bool StoreService::assignTrial(int64_t trialId, int64_t athleteId)
{
    return store_.assignTrial(trialId, athleteId) || failFromStore();
}

bool StoreService::excludeTrial(int64_t trialId, const QString& reason)
{
    if (reason.trimmed().isEmpty())
        return fail(StoreFailure::Invalid, QStringLiteral("a trial is excluded with a reason"));
    return store_.setTrialExcluded(trialId, true, reason) || failFromStore();
}

bool StoreService::includeTrial(int64_t trialId)
{
    return store_.setTrialExcluded(trialId, false, QString()) || failFromStore();
}

bool StoreService::setTrialNotes(int64_t trialId, const QString& notes)
{
    return store_.setTrialNotes(trialId, notes) || failFromStore();
}

bool StoreService::setTrialTestType(int64_t, TestType)
{
    return fail(StoreFailure::Invalid, QStringLiteral("a trial's test type cannot be changed yet"));
}
