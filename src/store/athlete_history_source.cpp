#include "store/athlete_history_source.h"

AthleteHistory historyOf(const AthleteRecord& a, const std::vector<TrialRecord>& trials)
{
    AthleteHistory h;
    h.name = a.name.toStdString();
    h.sex = a.sex.toStdString();
    h.birthYear = a.birthYear.value_or(0);
    h.heightCm = a.heightCm.value_or(0.0);
    h.team = a.team.toStdString();
    h.externalId = a.externalId.toStdString();
    h.trials.reserve(trials.size());
    for (const TrialRecord& t : trials) {
        HistoryTrial ht;
        ht.id = t.id;
        ht.time = t.recordedAt;
        ht.testType = t.testType;
        ht.excluded = t.excluded;
        ht.excludeReason = t.excludeReason.toStdString();
        for (const TrialMetric& m : t.metrics)
            if (m.repetition == 0)
                ht.metrics.push_back(
                    {m.name.toStdString(), m.value, m.unit.toStdString(), m.decimals});
        for (const TrialFlag& f : t.flags)
            ht.flags.push_back({f.code.toStdString(), f.reason.toStdString()});
        h.trials.push_back(std::move(ht));
    }
    return h;
}

bool loadAthleteHistory(AthleteStore& store, int64_t athleteId, AthleteHistory& history)
{
    const auto athlete = store.athlete(athleteId);
    if (!athlete)
        return false;
    TrialFilter filter;
    filter.athleteId = athleteId;
    const auto trials = store.trials(filter);
    if (!store.error().isEmpty() && trials.empty() && athlete->trialCount > 0)
        return false;
    history = historyOf(*athlete, trials);
    return true;
}

bool loadTeamStatus(AthleteStore& store, const std::optional<QString>& team, const QString& metric,
                    const SwcSettings& swc, TeamStatus& status)
{
    AthleteFilter filter;
    filter.team = team;
    const auto athletes = store.athletes(filter);
    status = TeamStatus();
    status.team = team.value_or(QString()).toStdString();
    status.allAthletes = !team.has_value();
    status.metric = metric.toStdString();
    if (const MainMetric* m = mainMetric(status.metric)) {
        status.label = m->label;
        status.unit = m->unit;
        status.decimals = m->decimals;
    } else {
        status.label = status.metric;
    }
    status.swc = swcText(swc, status.metric, status.unit);
    for (const AthleteRecord& a : athletes) {
        // Only the metric's trend is needed, so the index range of the trend is enough; flagged
        // trials still have to be known, so the trials with flags are read.
        TrialFilter tf;
        tf.athleteId = a.id;
        tf.includeExcluded = false;
        const auto trials = store.trials(tf);
        AthleteHistory h = historyOf(a, trials);
        TeamRow row = teamRowOf(h, status.metric, swc);
        if (row.hasValue && status.unit.empty()) {
            for (const HistoryTrial& t : h.trials)
                if (const HistoryMetric* m = t.metric(status.metric)) {
                    status.unit = m->unit;
                    status.decimals = m->decimals;
                    break;
                }
        }
        status.rows.push_back(std::move(row));
    }
    return store.error().isEmpty() || !athletes.empty();
}
