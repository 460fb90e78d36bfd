#include "store/athlete_history_source.h"

#include "store/athlete_names.h"

#include <QFileInfo>

#include <algorithm>
#include <map>

QString exportFacts(const TrialRecord& t)
{
    if (t.source.isEmpty())
        return {};
    return QStringLiteral("%1, %2 Hz, %3")
        .arg(QFileInfo(t.filePath).fileName(), QString::number(t.rateHz),
             t.plates == 2 ? QStringLiteral("2 plates") : QStringLiteral("1 plate"));
}

AthleteHistory historyOf(const AthleteRecord& a, const std::vector<TrialRecord>& trials,
                         const std::vector<AthleteRecord>& all)
{
    AthleteHistory h;
    h.name = a.name.toStdString();
    if (!all.empty())
        h.label = athleteLabel(a, all).toStdString();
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
        ht.notes = t.notes.toStdString();
        ht.boxHeightM = t.boxHeightM;
        ht.source = exportFacts(t).toStdString();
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
    // The athlete and every trial as one moment of the database.
    const ReadSnapshot snapshot(store.connection());
    const auto athlete = store.athlete(athleteId);
    if (!athlete)
        return false;
    TrialFilter filter;
    filter.athleteId = athleteId;
    const auto trials = store.trials(filter);
    if (!store.error().isEmpty())
        return false;
    const auto all = store.athletes(AthleteFilter());
    if (!store.error().isEmpty())
        return false;
    history = historyOf(*athlete, trials, all);
    return true;
}

bool loadTeamStatus(AthleteStore& store, const std::optional<QString>& team, TestType testType,
                    const QString& metric, const SwcSettings& swc, TeamStatus& status,
                    std::vector<int64_t>* athleteIds)
{
    const ReadSnapshot snapshot(store.connection());
    AthleteFilter filter;
    filter.team = team;
    std::vector<AthleteRecord> athletes = store.athletes(filter);
    if (!store.error().isEmpty())
        return false;
    // Namesakes in another team are told apart too, as everywhere else.
    const std::map<int64_t, QString> labels =
        athleteLabels(team ? store.athletes(AthleteFilter()) : athletes);
    if (!store.error().isEmpty())
        return false;
    std::stable_sort(athletes.begin(), athletes.end(),
                     [&](const AthleteRecord& a, const AthleteRecord& b) {
                         return nameLess(labelOf(labels, a), labelOf(labels, b));
                     });
    status = TeamStatus();
    if (athleteIds != nullptr)
        athleteIds->clear();
    status.team = team.value_or(QString()).toStdString();
    status.allAthletes = !team.has_value();
    status.testType = testType;
    status.metric = metric.toStdString();
    if (const MainMetric* m = mainMetric(testType, status.metric)) {
        status.label = m->label;
        status.unit = m->unit;
        status.decimals = m->decimals;
    } else {
        status.label = status.metric;
    }
    // Only the metric's values: one range of the trend index per athlete, not every trial.
    const std::vector<MetricValue> values = store.metricValuesOfAthletes(team, testType, metric);
    if (!store.error().isEmpty())
        return false;
    if (status.unit.empty() && !values.empty()) {
        status.unit = values.front().unit.toStdString();
        status.decimals = values.front().decimals;
    }
    status.swc = swcText(swc, status.metric, status.unit);
    std::map<int64_t, std::vector<const MetricValue*>> byAthlete;
    for (const MetricValue& v : values)
        byAthlete[v.athleteId].push_back(&v);
    for (const AthleteRecord& a : athletes) {
        AthleteHistory h = historyOf(a, {});
        h.label = labelOf(labels, a).toStdString();
        for (const MetricValue* v : byAthlete[a.id]) {
            HistoryTrial t;
            t.id = v->trialId;
            t.time = v->recordedAt;
            t.testType = testType;
            t.boxHeightM = v->boxHeightM;
            t.metrics.push_back({status.metric, v->value, v->unit.toStdString(), v->decimals});
            if (v->flagged)
                t.flags.push_back({"flagged", ""});
            h.trials.push_back(std::move(t));
        }
        status.rows.push_back(teamRowOf(h, testType, status.metric, swc, status.decimals));
        if (athleteIds != nullptr)
            athleteIds->push_back(a.id);
    }
    return true;
}
