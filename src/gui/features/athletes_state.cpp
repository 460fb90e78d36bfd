#include "gui/features/athletes_state.h"

#include "gui/features/program_store.h"
#include "store/athlete_history_source.h"

#include <algorithm>

namespace {

using Access = StoreService::Access;

struct AthletesReply
{
    QString error;
    std::vector<AthleteRecord> athletes;
    int unassigned = 0;
};

struct TrialsReply
{
    int64_t athleteId = 0;
    QString error;
    bool gone = false; // the athlete is no more (merged away)
    std::vector<TrialRecord> trials;
    std::map<int64_t, QString> paths;
    AthleteHistory history;
};

struct TeamReply
{
    QString error;
    TeamStatus status;
};

struct DecisionReply
{
    bool done = false;
    QString error;
};

// The database is not made yet: nothing to show, and nothing wrong.
bool notMadeYet(const StoreService& service)
{
    return !service.isOpen() && service.failure() == StoreFailure::NotFound;
}

} // namespace

AthletesState::AthletesState(ProgramStore& store, QObject* parent) : QObject(parent), store_(store)
{
    connect(&store_, &ProgramStore::changed, this, &AthletesState::reload);
    connect(&store_, &ProgramStore::homeChanged, this, &AthletesState::reload);
}

QString AthletesState::databaseName() const
{
    return store_.home().database.text;
}

const AthleteRecord* AthletesState::athlete(int64_t id) const
{
    const auto it = std::find_if(athletes_.begin(), athletes_.end(),
                                 [id](const AthleteRecord& a) { return a.id == id; });
    return it == athletes_.end() ? nullptr : &*it;
}

const TrialRecord* AthletesState::trial(int64_t id) const
{
    const auto it = std::find_if(trials_.begin(), trials_.end(),
                                 [id](const TrialRecord& t) { return t.id == id; });
    return it == trials_.end() ? nullptr : &*it;
}

QString AthletesState::filePath(int64_t trialId) const
{
    const auto it = paths_.find(trialId);
    return it == paths_.end() ? QString() : it->second;
}

void AthletesState::setMessage(const QString& message, bool fromRead)
{
    messageFromRead_ = fromRead && !message.isEmpty();
    if (message == message_)
        return;
    message_ = message;
    emit messageChanged(message_);
}

void AthletesState::answered()
{
    if (--asked_ == 0)
        emit settled();
}

void AthletesState::reload()
{
    readAthletes();
    if (selected_ != 0)
        readTrials();
    if (teamWanted_)
        readTeam();
}

void AthletesState::readAthletes()
{
    StoreWorker* worker = store_.worker();
    if (worker == nullptr) {
        setMessage(store_.problem(), true);
        return;
    }
    if (athletesRead_.onItsWay) {
        athletesRead_.again = true;
        return;
    }
    athletesRead_.onItsWay = true;
    ++asked_;
    worker->request(
        this, Access::Read,
        [](StoreService& service) {
            AthletesReply reply;
            if (!service.isOpen()) {
                if (!notMadeYet(service))
                    reply.error = service.error();
                return reply;
            }
            reply.athletes = service.athletes();
            TrialFilter unassigned;
            unassigned.unassignedOnly = true;
            unassigned.withMetrics = false;
            reply.unassigned = static_cast<int>(service.trials(unassigned).size());
            if (service.failure() != StoreFailure::None)
                reply.error = service.error();
            return reply;
        },
        [this](const AthletesReply& reply) {
            athletesRead_.onItsWay = false;
            if (athletesRead_.again) {
                athletesRead_.again = false;
                readAthletes();
            } else if (!reply.error.isEmpty()) {
                setMessage(reply.error, true);
            } else {
                if (messageFromRead_)
                    setMessage(QString(), false);
                athletes_ = reply.athletes;
                unassigned_ = reply.unassigned;
                emit athletesChanged();
            }
            answered();
        });
}

void AthletesState::readTrials()
{
    StoreWorker* worker = store_.worker();
    if (worker == nullptr)
        return;
    if (trialsRead_.onItsWay) {
        trialsRead_.again = true;
        return;
    }
    trialsRead_.onItsWay = true;
    ++asked_;
    const int64_t id = selected_;
    worker->request(
        this, Access::Read,
        [id](StoreService& service) {
            TrialsReply reply;
            reply.athleteId = id;
            if (!service.isOpen()) {
                if (!notMadeYet(service))
                    reply.error = service.error();
                reply.gone = true;
                return reply;
            }
            TrialFilter filter;
            if (id == kUnassigned) {
                filter.unassignedOnly = true;
                reply.trials = service.trials(filter);
                reply.history.name = "Unassigned trials";
                reply.history.trials = historyOf(AthleteRecord(), reply.trials).trials;
            } else {
                const std::optional<AthleteRecord> athlete = service.athlete(id);
                if (!athlete) {
                    reply.gone = true;
                    return reply;
                }
                filter.athleteId = id;
                reply.trials = service.trials(filter);
                reply.history = historyOf(*athlete, reply.trials, service.athletes());
            }
            for (const TrialRecord& t : reply.trials)
                reply.paths[t.id] = service.absoluteFilePath(t);
            if (service.failure() != StoreFailure::None)
                reply.error = service.error();
            return reply;
        },
        [this](const TrialsReply& reply) {
            trialsRead_.onItsWay = false;
            if (trialsRead_.again || reply.athleteId != selected_) {
                trialsRead_.again = false;
                if (selected_ != 0)
                    readTrials();
            } else if (!reply.error.isEmpty()) {
                setMessage(reply.error, true);
            } else {
                shown_ = reply.gone ? 0 : reply.athleteId;
                if (reply.gone)
                    selected_ = 0;
                trials_ = reply.trials;
                paths_ = reply.paths;
                history_ = reply.history;
                // A selection survives a new read as far as its trials are still shown.
                std::erase_if(selectedTrials_, [this](int64_t t) { return trial(t) == nullptr; });
                emit trialsChanged();
                emit selectionChanged();
            }
            answered();
        });
}

void AthletesState::readTeam()
{
    StoreWorker* worker = store_.worker();
    if (worker == nullptr)
        return;
    if (teamRead_.onItsWay) {
        teamRead_.again = true;
        return;
    }
    teamRead_.onItsWay = true;
    ++asked_;
    worker->request(
        this, Access::Read,
        [team = team_, test = teamTest_, metric = teamMetric_](StoreService& service) {
            TeamReply reply;
            if (!service.isOpen()) {
                if (!notMadeYet(service))
                    reply.error = service.error();
                return reply;
            }
            if (std::optional<TeamStatus> status = service.teamStatus(team, test, metric))
                reply.status = std::move(*status);
            else
                reply.error = service.error();
            return reply;
        },
        [this](const TeamReply& reply) {
            teamRead_.onItsWay = false;
            if (teamRead_.again) {
                teamRead_.again = false;
                readTeam();
            } else if (!reply.error.isEmpty()) {
                setMessage(reply.error, true);
            } else {
                teamStatus_ = reply.status;
                emit teamStatusChanged();
            }
            answered();
        });
}

void AthletesState::selectAthlete(int64_t id)
{
    const bool same = id == selected_;
    selected_ = id;
    if (!same && !selectedTrials_.empty()) {
        selectedTrials_.clear();
        emit selectionChanged();
    }
    if (id == 0) {
        shown_ = 0;
        trials_.clear();
        paths_.clear();
        history_ = AthleteHistory();
        emit trialsChanged();
        return;
    }
    readTrials();
}

void AthletesState::setTeamWanted(std::optional<QString> team, TestType testType,
                                  const QString& metric, bool wanted)
{
    const bool changed =
        team != team_ || testType != teamTest_ || metric != teamMetric_ || (wanted && !teamWanted_);
    team_ = std::move(team);
    teamTest_ = testType;
    teamMetric_ = metric;
    teamWanted_ = wanted;
    if (wanted && changed)
        readTeam();
}

void AthletesState::setSelectedTrials(std::vector<int64_t> ids)
{
    if (ids == selectedTrials_)
        return;
    selectedTrials_ = std::move(ids);
    emit selectionChanged();
}

void AthletesState::setTrend(std::optional<TestType> testType, const std::string& metric)
{
    if (testType == trendType_ && metric == trendMetric_)
        return;
    trendType_ = testType;
    trendMetric_ = metric;
    emit trendChanged();
}

template <typename Job> bool AthletesState::decide(Job job, int64_t selectAfter)
{
    StoreWorker* worker = store_.worker();
    if (worker == nullptr) {
        setMessage(store_.problem().isEmpty() ? QStringLiteral("There is no database.")
                                              : store_.problem(),
                   false);
        return false;
    }
    setMessage(QString(), false);
    ++asked_;
    worker->request(
        this, Access::Write,
        [job = std::move(job)](StoreService& service) {
            DecisionReply reply;
            if (!service.isOpen()) {
                reply.error = service.error();
                return reply;
            }
            reply.done = job(service);
            if (!reply.done)
                reply.error = service.error();
            return reply;
        },
        [this, selectAfter](const DecisionReply& reply) {
            if (!reply.done)
                setMessage(reply.error, false);
            else if (selectAfter != 0)
                selectAthlete(selectAfter);
            // The store's changed() follows at once and reads everything again.
            answered();
        });
    return true;
}

bool AthletesState::renameAthlete(int64_t id, const QString& name)
{
    const QString simplified = name.simplified();
    if (simplified.isEmpty()) {
        setMessage(QStringLiteral("An athlete needs a name."), false);
        return false;
    }
    return decide([id, simplified](StoreService& s) { return s.renameAthlete(id, simplified); });
}

bool AthletesState::setTeam(int64_t id, const QString& team)
{
    const QString simplified = team.simplified();
    return decide([id, simplified](StoreService& s) { return s.setTeam(id, simplified); });
}

bool AthletesState::mergeAthletes(int64_t kept, int64_t gone)
{
    if (kept == gone) {
        setMessage(QStringLiteral("An athlete cannot be merged with itself."), false);
        return false;
    }
    return decide([kept, gone](StoreService& s) { return s.mergeAthletes(kept, gone); }, kept);
}

bool AthletesState::excludeTrial(int64_t trialId, const QString& reason)
{
    const QString trimmed = reason.trimmed();
    if (trimmed.isEmpty()) {
        setMessage(QStringLiteral("A trial is excluded with a reason: say why it is left out of "
                                  "the baselines and trends."),
                   false);
        return false;
    }
    return decide([trialId, trimmed](StoreService& s) { return s.excludeTrial(trialId, trimmed); });
}

bool AthletesState::includeTrial(int64_t trialId)
{
    return decide([trialId](StoreService& s) { return s.includeTrial(trialId); });
}

bool AthletesState::setTrialNote(int64_t trialId, const QString& note)
{
    const QString trimmed = note.trimmed();
    return decide(
        [trialId, trimmed](StoreService& s) { return s.setTrialNotes(trialId, trimmed); });
}

bool AthletesState::setTrialTestType(int64_t trialId, TestType type,
                                     std::optional<double> boxHeightM)
{
    return decide([trialId, type, boxHeightM](StoreService& s) {
        return s.setTrialTestType(trialId, type, boxHeightM);
    });
}

bool AthletesState::assignTrials(const std::vector<int64_t>& trialIds, int64_t athleteId)
{
    if (trialIds.empty())
        return false;
    return decide([trialIds, athleteId](StoreService& s) {
        for (const int64_t id : trialIds)
            if (!s.assignTrial(id, athleteId))
                return false;
        return true;
    });
}
