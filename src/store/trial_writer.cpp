#include "store/trial_writer.h"

#include "store/store_text.h"

#include <QDateTime>
#include <QDir>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <algorithm>

namespace {

// The namespace of trial uids: a content's uid is the same wherever it is computed.
const QUuid kTrialNamespace(QStringLiteral("4b1d42a0-7e5c-5a16-9c2e-7f0e2d4a4242"));

qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

QString kindName(TestKind kind)
{
    return kind == TestKind::Power ? QStringLiteral("power") : QStringLiteral("force");
}

} // namespace

QVariant optionalInt(const std::optional<int>& v)
{
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Int));
}

QVariant optionalDouble(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Double));
}

QVariant optionalId(const std::optional<int64_t>& v)
{
    return v ? QVariant(static_cast<qlonglong>(*v)) : QVariant(QMetaType(QMetaType::LongLong));
}

QString trialUidOf(const QString& contentHash)
{
    return QUuid::createUuidV5(kTrialNamespace, contentHash).toString(QUuid::WithoutBraces);
}

TrialWriter::TrialWriter(StoreConnection& connection, WriteSetup setup)
    : c_(connection), setup_(std::move(setup))
{
    if (!setup_.dataDirectory.isEmpty())
        setup_.dataDirectory = QDir::cleanPath(QDir(setup_.dataDirectory).absolutePath());
}

QString TrialWriter::storedPath(const QString& absolutePath) const
{
    const QString path = QDir::cleanPath(absolutePath);
    if (!setup_.dataDirectory.isEmpty()) {
        const QString relative = QDir(setup_.dataDirectory).relativeFilePath(path);
        if (!relative.startsWith(QLatin1String("../")) && relative != QLatin1String(".."))
            return relative;
    }
    return path;
}

bool TrialWriter::noteStation()
{
    if (stationNoted_ || setup_.station.isEmpty() || setup_.stationHost.isEmpty())
        return true;
    Query q = c_.run(
        QStringLiteral("INSERT INTO stations (id, host, home, last_seen) VALUES (?, ?, ?, ?) "
                       "ON CONFLICT (id) DO UPDATE SET host = EXCLUDED.host, home = EXCLUDED.home, "
                       "last_seen = EXCLUDED.last_seen"),
        {setup_.station, setup_.stationHost, setup_.stationHome, now()});
    if (q == nullptr)
        return false;
    stationNoted_ = true;
    return true;
}

std::optional<int64_t> TrialWriter::athleteIdByUid(const QString& uid)
{
    QString current = uid.trimmed();
    // A merge points a gone athlete's uid at the one kept; chains are collapsed by each merge.
    for (int hop = 0; hop < 8 && !current.isEmpty(); ++hop) {
        Query q = c_.run(QStringLiteral("SELECT id FROM athletes WHERE uid = ?"), {current});
        if (q == nullptr)
            return std::nullopt;
        if (q->next()) {
            const int64_t id = q->value(0).toLongLong();
            return id;
        }
        Query m = c_.run(QStringLiteral("SELECT kept_uid FROM athlete_merges WHERE gone_uid = ?"),
                         {current});
        if (m == nullptr)
            return std::nullopt;
        current = m->next() ? m->value(0).toString() : QString();
    }
    return std::nullopt;
}

std::optional<int64_t> TrialWriter::makeAthlete(const QString& uid, const QString& name,
                                                const QString& sex, const TrialFacts& facts)
{
    std::optional<double> height;
    if (facts.subject.height > 0 && facts.subject.height < 300)
        height = facts.subject.height;
    Query insert =
        c_.run(QStringLiteral("INSERT INTO athletes (uid, name, name_key, search_key, sex, "
                              "height_cm) VALUES (?, ?, ?, ?, ?, ?) RETURNING id"),
               {uid.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : uid, name,
                nameKey(name), searchKey(name), sex, optionalDouble(height)});
    if (insert == nullptr || !insert->next())
        return std::nullopt;
    const int64_t id = insert->value(0).toLongLong();
    return id;
}

std::optional<int64_t> TrialWriter::athleteFor(const PreparedTrial& p, bool& unassigned, bool& made)
{
    unassigned = false;
    made = false;
    // The user's assignment of this content comes first.
    QString assigned;
    if (assignments_ != nullptr) {
        assigned = assignments_->value(p.hash);
    } else {
        Query q = c_.run(QStringLiteral("SELECT athlete_uid FROM trial_decisions WHERE "
                                        "content_hash = ? AND athlete_uid IS NOT NULL"),
                         {p.hash});
        if (q == nullptr)
            return std::nullopt;
        if (q->next())
            assigned = q->value(0).toString();
    }
    if (!assigned.isEmpty()) {
        if (const auto id = athleteIdByUid(assigned))
            return id;
        if (c_.failed())
            return std::nullopt;
    }
    // Then the sidecar's athlete, made again with its uid and exact name when missing.
    QString name = p.subjectName;
    if (p.sidecar) {
        const QString sidecarName = cleanName(p.sidecar->athleteName).left(kMaxNameLength * 4);
        if (!p.sidecar->athleteUid.isEmpty()) {
            if (const auto id = athleteIdByUid(p.sidecar->athleteUid))
                return id;
            if (c_.failed())
                return std::nullopt;
            if (!sidecarName.isEmpty()) {
                made = true;
                return makeAthlete(p.sidecar->athleteUid, sidecarName, p.subjectSex, p.facts);
            }
        }
        if (!sidecarName.isEmpty())
            name = sidecarName;
    }
    if (name.isEmpty()) {
        unassigned = true;
        return std::nullopt;
    }
    // By name and sex (an athlete without a sex matches either), former names too.
    const QString key = nameKey(name);
    Query q = c_.run(
        QStringLiteral("SELECT id FROM athletes WHERE name_key = ? AND (sex = ? OR sex = '') "
                       "UNION SELECT a.id FROM athlete_aliases al JOIN athletes a ON "
                       "a.id = al.athlete_id WHERE al.name_key = ? AND (a.sex = ? OR a.sex = '')"),
        {key, p.subjectSex, key, p.subjectSex});
    if (q == nullptr)
        return std::nullopt;
    std::vector<int64_t> found;
    while (q->next())
        found.push_back(q->value(0).toLongLong());
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    if (found.size() == 1)
        return found.front();
    if (found.size() > 1) {
        unassigned = true;
        return std::nullopt;
    }
    made = true;
    return makeAthlete(QString(), name, p.subjectSex, p.facts);
}

AddResult TrialWriter::insert(const PreparedTrial& p, const TrialChoice& choice)
{
    AddResult result;
    c_.clearProblem();
    if (!p.refusal.isEmpty() || !p.facts.ok) {
        result.outcome = AddOutcome::Refused;
        result.message = p.refusal;
        return result;
    }
    auto failed = [&] {
        result.outcome = AddOutcome::Failed;
        result.message = c_.reason();
        return result;
    };
    if (!noteStation())
        return failed();
    std::optional<int64_t> athleteId;
    bool made = false;
    if (choice.athleteId) {
        Query q = c_.run(QStringLiteral("SELECT id FROM athletes WHERE id = ?"),
                         {static_cast<qlonglong>(*choice.athleteId)});
        if (q == nullptr)
            return failed();
        const bool there = q->next();
        if (!there) {
            result.outcome = AddOutcome::Refused;
            result.message = QStringLiteral("there is no athlete %1").arg(*choice.athleteId);
            return result;
        }
        athleteId = choice.athleteId;
    } else {
        athleteId = athleteFor(p, result.unassigned, made);
        if (c_.failed() || (made && !athleteId))
            return failed();
    }

    const TrialFacts& facts = p.facts;
    Query insert = c_.run(
        QStringLiteral(
            "INSERT INTO trials (uid, athlete_id, subject_name, subject_sex, kind, test_type, "
            "recorded_at, file_path, content_hash, sample_count, body_mass, calibration_gain, "
            "calibration_offset, analysis_version, analysis_settings, station, indexed_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
            "ON CONFLICT (content_hash) DO NOTHING RETURNING id"),
        {trialUidOf(p.hash), optionalId(athleteId), p.subjectName, p.subjectSex,
         kindName(facts.kind), QString::fromLatin1(testTypeName(facts.testType)),
         static_cast<qlonglong>(facts.recordedAt), storedPath(p.path), p.hash, facts.sampleCount,
         facts.bodyMass, facts.calibrationGain, facts.calibrationOffset, setup_.analysisVersion,
         QString::fromStdString(facts.analysisSettings), setup_.station, now()});
    if (insert == nullptr)
        return failed();
    if (!insert->next()) {
        // The same content is there already (added meanwhile, or earlier in this import).
        if (made && athleteId) {
            Query undo = c_.run(QStringLiteral("DELETE FROM athletes WHERE id = ?"),
                                {static_cast<qlonglong>(*athleteId)});
            if (undo == nullptr)
                return failed();
        }
        Query there =
            c_.run(QStringLiteral("SELECT id FROM trials WHERE content_hash = ?"), {p.hash});
        if (there == nullptr)
            return failed();
        if (there->next())
            result.trialId = there->value(0).toLongLong();
        result.outcome = AddOutcome::AlreadyThere;
        result.unassigned = false;
        return result;
    }
    const int64_t trialId = insert->value(0).toLongLong();
    if (!writeAnalysis(trialId, athleteId, facts.recordedAt, facts))
        return failed();
    // What the caller knows for sure stays a decision, whatever a rebuild finds later.
    if (choice.testType && p.chosenType &&
        !writeDecision(c_, p.hash, QStringLiteral("test_type"),
                       QString::fromLatin1(testTypeName(*p.chosenType))))
        return failed();
    if (choice.boxHeightM &&
        !writeDecision(c_, p.hash, QStringLiteral("box_height_m"), *choice.boxHeightM))
        return failed();
    if (choice.athleteId) {
        Query uid = c_.run(QStringLiteral("SELECT uid FROM athletes WHERE id = ?"),
                           {static_cast<qlonglong>(*choice.athleteId)});
        if (uid == nullptr)
            return failed();
        const QString athleteUid = uid->next() ? uid->value(0).toString() : QString();
        if (!writeDecision(c_, p.hash, QStringLiteral("athlete_uid"), athleteUid))
            return failed();
    }
    result.outcome = AddOutcome::Added;
    result.trialId = trialId;
    return result;
}

bool TrialWriter::refresh(int64_t trialId, std::optional<int64_t> athleteId, const PreparedTrial& p,
                          bool moveHere)
{
    const TrialFacts& facts = p.facts;
    const qlonglong id = trialId;
    QVariantList values = {p.subjectName,
                           p.subjectSex,
                           kindName(facts.kind),
                           QString::fromLatin1(testTypeName(facts.testType)),
                           static_cast<qlonglong>(facts.recordedAt),
                           facts.sampleCount,
                           facts.bodyMass,
                           facts.calibrationGain,
                           facts.calibrationOffset,
                           setup_.analysisVersion,
                           QString::fromStdString(facts.analysisSettings),
                           now()};
    QString sql = QStringLiteral(
        "UPDATE trials SET subject_name = ?, subject_sex = ?, kind = ?, test_type = ?, "
        "recorded_at = ?, sample_count = ?, body_mass = ?, calibration_gain = ?, "
        "calibration_offset = ?, analysis_version = ?, analysis_settings = ?, indexed_at = ?");
    if (moveHere) {
        sql += QStringLiteral(", file_path = ?, station = ?");
        values << storedPath(p.path) << setup_.station;
    }
    sql += QStringLiteral(" WHERE id = ?");
    values << id;
    Query q = c_.run(sql, values);
    if (q == nullptr)
        return false;
    for (const char* table :
         {"DELETE FROM metrics WHERE trial_id = ?", "DELETE FROM flags WHERE trial_id = ?"}) {
        Query d = c_.run(QString::fromLatin1(table), {id});
        if (d == nullptr)
            return false;
    }
    if (moveHere && !noteStation())
        return false;
    return writeAnalysis(trialId, athleteId, facts.recordedAt, facts);
}

bool TrialWriter::writeAnalysis(int64_t trialId, std::optional<int64_t> athleteId,
                                int64_t recordedAt, const TrialFacts& facts)
{
    // Many rows in one statement: one round trip to a server per trial.
    constexpr size_t kRowsPerStatement = 100;
    for (size_t first = 0; first < facts.metrics.size(); first += kRowsPerStatement) {
        const size_t n = std::min(kRowsPerStatement, facts.metrics.size() - first);
        QString sql = QStringLiteral("INSERT INTO metrics (trial_id, athlete_id, recorded_at, "
                                     "repetition, name, value, unit, decimals, ordinal) VALUES ");
        QVariantList values;
        for (size_t i = 0; i < n; ++i) {
            const StoredMetric& m = facts.metrics[first + i];
            sql += i ? QStringLiteral(", (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                     : QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?)");
            values << QVariant(static_cast<qlonglong>(trialId)) << optionalId(athleteId)
                   << QVariant(static_cast<qlonglong>(recordedAt)) << m.repetition
                   << QString::fromStdString(m.name) << m.value << QString::fromStdString(m.unit)
                   << m.decimals << static_cast<int>(first + i);
        }
        Query q = c_.run(sql, values);
        if (q == nullptr)
            return false;
    }
    if (!facts.flags.empty()) {
        QString sql = QStringLiteral("INSERT INTO flags (trial_id, code, reason) VALUES ");
        QVariantList values;
        for (size_t i = 0; i < facts.flags.size(); ++i) {
            sql += i ? QStringLiteral(", (?, ?, ?)") : QStringLiteral("(?, ?, ?)");
            values << QVariant(static_cast<qlonglong>(trialId))
                   << QString::fromStdString(facts.flags[i].code)
                   << QString::fromStdString(facts.flags[i].reason);
        }
        Query q = c_.run(sql, values);
        if (q == nullptr)
            return false;
    }
    return true;
}

bool mergeInto(StoreConnection& c, const AthleteRecord& kept, const AthleteRecord& gone)
{
    auto step = [&c](const QString& sql, const QVariantList& values) {
        return static_cast<bool>(c.run(sql, values));
    };
    auto pick = [](const QString& mine, const QString& theirs) {
        return mine.isEmpty() ? theirs : mine;
    };
    QString notes = kept.notes;
    if (!gone.notes.isEmpty() && gone.notes != kept.notes)
        notes = notes.isEmpty() ? gone.notes : notes + QLatin1Char('\n') + gone.notes;
    const QVariant keptId = qlonglong(kept.id), goneId = qlonglong(gone.id);
    return step(QStringLiteral("UPDATE trials SET athlete_id = ? WHERE athlete_id = ?"),
                {keptId, goneId}) &&
           step(QStringLiteral("UPDATE metrics SET athlete_id = ? WHERE athlete_id = ?"),
                {keptId, goneId}) &&
           step(QStringLiteral("UPDATE athletes SET sex = ?, birth_year = ?, height_cm = ?, "
                               "team = ?, external_id = ?, notes = ? WHERE id = ?"),
                {pick(kept.sex, gone.sex),
                 optionalInt(kept.birthYear ? kept.birthYear : gone.birthYear),
                 optionalDouble(kept.heightCm ? kept.heightCm : gone.heightCm),
                 pick(kept.team, gone.team), pick(kept.externalId, gone.externalId), notes,
                 keptId}) &&
           // gone's former names and its name itself now find kept.
           step(QStringLiteral("INSERT INTO athlete_aliases (athlete_id, name, name_key) SELECT "
                               "?, name, name_key FROM athlete_aliases WHERE athlete_id = ? "
                               "ON CONFLICT (name_key, athlete_id) DO NOTHING"),
                {keptId, goneId}) &&
           step(QStringLiteral("INSERT INTO athlete_aliases (athlete_id, name, name_key) VALUES "
                               "(?, ?, ?) ON CONFLICT (name_key, athlete_id) DO NOTHING"),
                {keptId, gone.name, nameKey(gone.name)}) &&
           step(QStringLiteral("DELETE FROM athlete_aliases WHERE athlete_id = ? AND name_key = ?"),
                {keptId, nameKey(kept.name)}) &&
           step(QStringLiteral("UPDATE trial_decisions SET athlete_uid = ? WHERE athlete_uid = ?"),
                {kept.uid, gone.uid}) &&
           step(QStringLiteral("UPDATE athlete_merges SET kept_uid = ? WHERE kept_uid = ?"),
                {kept.uid, gone.uid}) &&
           step(QStringLiteral("INSERT INTO athlete_merges (gone_uid, kept_uid) VALUES (?, ?) "
                               "ON CONFLICT (gone_uid) DO UPDATE SET kept_uid = "
                               "EXCLUDED.kept_uid"),
                {gone.uid, kept.uid}) &&
           step(QStringLiteral("DELETE FROM athletes WHERE id = ?"), {goneId});
}

bool writeDecision(StoreConnection& c, const QString& contentHash, const QString& column,
                   const QVariant& value)
{
    Query make = c.run(QStringLiteral("INSERT INTO trial_decisions (content_hash, changed_at) "
                                      "VALUES (?, ?) ON CONFLICT (content_hash) DO NOTHING"),
                       {contentHash, now()});
    if (make == nullptr)
        return false;
    // column is one of the table's, named by the store itself.
    Query set = c.run(QStringLiteral("UPDATE trial_decisions SET %1 = ?, changed_at = ? "
                                     "WHERE content_hash = ?")
                          .arg(column),
                      {value, now(), contentHash});
    if (set == nullptr)
        return false;
    return true;
}
