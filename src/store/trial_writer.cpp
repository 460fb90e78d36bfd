#include "store/trial_writer.h"

#include "store/store_text.h"

#include <QDateTime>
#include <QDir>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <set>

namespace {

// The namespace of trial uids: a content's uid is the same wherever it is computed.
const QUuid kTrialNamespace(QStringLiteral("4b1d42a0-7e5c-5a16-9c2e-7f0e2d4a4242"));
// That of athletes made from a file's name alone.
const QUuid kAthleteNamespace(QStringLiteral("4b1d42a0-7e5c-5a16-9c2e-7f0e2d4a4243"));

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
    // The login that added a station is the one that may remove its trials on a club's server.
    Query q = c_.run(
        QStringLiteral("INSERT INTO stations (id, host, home, last_seen, login) VALUES (?, ?, ?, "
                       "?, ?) ON CONFLICT (id) DO UPDATE SET host = EXCLUDED.host, home = "
                       "EXCLUDED.home, last_seen = EXCLUDED.last_seen, login = CASE WHEN "
                       "stations.login = '' THEN EXCLUDED.login ELSE stations.login END"),
        {setup_.station, setup_.stationHost, setup_.stationHome, now(), c_.role()});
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

QString athleteUidOfName(const QString& name, const QString& sex)
{
    return QUuid::createUuidV5(kAthleteNamespace, nameKey(name) + QLatin1Char('\n') + sex)
        .toString(QUuid::WithoutBraces);
}

std::optional<int64_t> TrialWriter::makeAthlete(const AthleteFacts& who, const TrialFacts& facts)
{
    QString uid = who.uid;
    if (uid.isEmpty()) {
        // The file's name alone: the uid any database gives the same file, unless taken.
        uid = athleteUidOfName(who.name, who.sex);
        const bool taken = athleteIdByUid(uid).has_value();
        if (c_.failed())
            return std::nullopt;
        if (taken)
            uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    std::optional<double> height;
    if (facts.subject.height > 0 && facts.subject.height < 300)
        height = facts.subject.height;
    int64_t id = 0;
    {
        Query insert =
            c_.run(QStringLiteral("INSERT INTO athletes (uid, name, name_key, search_key, sex, "
                                  "height_cm) VALUES (?, ?, ?, ?, ?, ?) RETURNING id"),
                   {uid, who.name, nameKey(who.name), searchKey(who.name), who.sex,
                    optionalDouble(height)});
        if (insert == nullptr || !insert->next())
            return std::nullopt;
        id = insert->value(0).toLongLong();
    }
    if (!keepFormerIdentities(id, uid, who))
        return std::nullopt;
    return id;
}

bool TrialWriter::keepFormerIdentities(int64_t athleteId, const QString& uid,
                                       const AthleteFacts& who)
{
    const QString own = nameKey(who.name);
    for (const QString& former : who.formerNames) {
        if (nameKey(former) == own)
            continue;
        if (!c_.run(QStringLiteral("INSERT INTO athlete_aliases (athlete_id, name, name_key) "
                                   "VALUES (?, ?, ?) ON CONFLICT (name_key, athlete_id) DO "
                                   "NOTHING"),
                    {qlonglong(athleteId), former, nameKey(former)}))
            return false;
    }
    for (const QString& gone : who.mergedUids)
        if (gone != uid &&
            !c_.run(QStringLiteral("INSERT INTO athlete_merges (gone_uid, kept_uid) VALUES (?, ?) "
                                   "ON CONFLICT (gone_uid) DO NOTHING"),
                    {gone, uid}))
            return false;
    return true;
}

bool TrialWriter::madeFromAName(int64_t athleteId, const QString& uid)
{
    QStringList keys;
    {
        Query q = c_.run(QStringLiteral("SELECT name_key FROM athletes WHERE id = ? UNION SELECT "
                                        "name_key FROM athlete_aliases WHERE athlete_id = ?"),
                         {qlonglong(athleteId), qlonglong(athleteId)});
        if (q == nullptr)
            return false;
        while (q->next())
            keys << q->value(0).toString();
    }
    for (const QString& key : keys)
        for (const char* sex : {"", "female", "male"})
            if (athleteUidOfName(key, QLatin1String(sex)) == uid)
                return true;
    return false;
}

std::optional<int64_t> TrialWriter::sameAthleteUnderAnotherUid(const AthleteFacts& who)
{
    // A ghost of a merge: an athlete that the sidecar's athlete took in.
    for (const QString& gone : who.mergedUids) {
        const auto id = athleteIdByUid(gone);
        if (id || c_.failed())
            return id;
    }
    // An athlete made from a file's name alone, before the sidecar that knows its uid was read.
    std::set<int64_t> found;
    QStringList names = who.formerNames;
    names.prepend(who.name);
    for (const QString& name : names) {
        Query q = c_.run(
            QStringLiteral("SELECT id, uid FROM athletes WHERE name_key = ? AND (sex = ? OR sex = "
                           "'' OR ? = '') UNION SELECT a.id, a.uid FROM athlete_aliases al JOIN "
                           "athletes a ON a.id = al.athlete_id WHERE al.name_key = ? AND "
                           "(a.sex = ? OR a.sex = '' OR ? = '')"),
            {nameKey(name), who.sex, who.sex, nameKey(name), who.sex, who.sex});
        if (q == nullptr)
            return std::nullopt;
        std::vector<std::pair<int64_t, QString>> rows;
        while (q->next())
            rows.emplace_back(q->value(0).toLongLong(), q->value(1).toString());
        q.finish();
        for (const auto& [id, uid] : rows) {
            const bool named = madeFromAName(id, uid);
            if (c_.failed())
                return std::nullopt;
            if (named)
                found.insert(id);
        }
    }
    if (found.size() == 1)
        return *found.begin();
    return std::nullopt;
}

bool TrialWriter::takeIdentity(int64_t athleteId, const AthleteFacts& who)
{
    QString oldUid, oldName;
    {
        Query q = c_.run(QStringLiteral("SELECT uid, name FROM athletes WHERE id = ?"),
                         {qlonglong(athleteId)});
        if (q == nullptr || !q->next())
            return false;
        oldUid = q->value(0).toString();
        oldName = q->value(1).toString();
    }
    AthleteFacts kept = who;
    if (nameKey(oldName) != nameKey(who.name))
        kept.formerNames << oldName;
    kept.mergedUids << oldUid;
    const auto step = [this](const QString& sql, const QVariantList& values) {
        return static_cast<bool>(c_.run(sql, values));
    };
    return step(QStringLiteral("UPDATE athletes SET uid = ?, name = ?, name_key = ?, search_key = "
                               "?, sex = ? WHERE id = ?"),
                {who.uid, who.name, nameKey(who.name), searchKey(who.name), who.sex,
                 qlonglong(athleteId)}) &&
           step(QStringLiteral("DELETE FROM athlete_aliases WHERE athlete_id = ? AND name_key = "
                               "?"),
                {qlonglong(athleteId), nameKey(who.name)}) &&
           step(QStringLiteral("UPDATE athlete_merges SET kept_uid = ? WHERE kept_uid = ?"),
                {who.uid, oldUid}) &&
           step(QStringLiteral("UPDATE trial_decisions SET athlete_uid = ? WHERE athlete_uid = "
                               "?"),
                {who.uid, oldUid}) &&
           keepFormerIdentities(athleteId, who.uid, kept);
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
    // Then the sidecar's athlete: by its uid, or the same athlete that came in first under
    // another uid, else made again with its uid, exact name, sex and former names.
    AthleteFacts who{QString(), p.subjectName, p.subjectSex, {}, {}};
    if (p.sidecar) {
        const RecordingSidecar& s = *p.sidecar;
        if (!s.athleteName.isEmpty())
            who.name = s.athleteName;
        who.sex = s.athleteSex.value_or(p.subjectSex);
        who.formerNames = s.formerNames;
        who.mergedUids = s.mergedUids;
        if (!s.athleteUid.isEmpty()) {
            who.uid = s.athleteUid;
            if (const auto id = athleteIdByUid(s.athleteUid)) {
                // Its former names and merged uids, which a database made again may lack.
                if (who.formerNames.isEmpty() && who.mergedUids.isEmpty())
                    return id;
                Query q = c_.run(QStringLiteral("SELECT uid FROM athletes WHERE id = ?"),
                                 {qlonglong(*id)});
                if (q == nullptr || !q->next())
                    return std::nullopt;
                const QString uid = q->value(0).toString();
                q.finish();
                return keepFormerIdentities(*id, uid, who) ? id : std::nullopt;
            }
            if (c_.failed())
                return std::nullopt;
            if (const auto id = sameAthleteUnderAnotherUid(who))
                return takeIdentity(*id, who) ? id : std::nullopt;
            if (c_.failed())
                return std::nullopt;
            if (!s.athleteName.isEmpty()) {
                made = true;
                return makeAthlete(who, p.facts);
            }
            who.uid.clear();
        }
    }
    if (who.name.isEmpty()) {
        unassigned = true;
        return std::nullopt;
    }
    // By name and sex (an athlete without a sex matches either, and so does a recording that
    // names none: another plate's export), former names too.
    const QString key = nameKey(who.name);
    std::vector<int64_t> found;
    {
        Query q = c_.run(QStringLiteral("SELECT id FROM athletes WHERE name_key = ? AND (sex = ? "
                                        "OR sex = '' OR ? = '') UNION SELECT a.id FROM "
                                        "athlete_aliases al JOIN athletes a ON a.id = "
                                        "al.athlete_id WHERE al.name_key = ? AND (a.sex = ? OR "
                                        "a.sex = '' OR ? = '')"),
                         {key, who.sex, who.sex, key, who.sex, who.sex});
        if (q == nullptr)
            return std::nullopt;
        while (q->next())
            found.push_back(q->value(0).toLongLong());
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    if (found.size() == 1)
        return found.front();
    if (found.size() > 1) {
        unassigned = true;
        return std::nullopt;
    }
    made = true;
    return makeAthlete(who, p.facts);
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
            "calibration_offset, analysis_version, analysis_settings, station, indexed_at, "
            "rate_hz, plates, source) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
            "ON CONFLICT (content_hash) DO NOTHING RETURNING id"),
        {trialUidOf(p.hash),
         optionalId(athleteId),
         p.subjectName,
         p.subjectSex,
         kindName(facts.kind),
         QString::fromLatin1(testTypeName(facts.testType)),
         static_cast<qlonglong>(facts.recordedAt),
         storedPath(p.path),
         p.hash,
         facts.sampleCount,
         facts.bodyMass,
         facts.calibrationGain,
         facts.calibrationOffset,
         setup_.analysisVersion,
         QString::fromStdString(facts.analysisSettings),
         setup_.station,
         now(),
         facts.rateHz,
         facts.plates,
         QString::fromStdString(facts.source)});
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
    if (!writeAnalysis(trialId, athleteId, facts.recordedAt, facts) || !restoreDecisions(p))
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
                           now(),
                           facts.rateHz,
                           facts.plates,
                           QString::fromStdString(facts.source)};
    QString sql = QStringLiteral(
        "UPDATE trials SET subject_name = ?, subject_sex = ?, kind = ?, test_type = ?, "
        "recorded_at = ?, sample_count = ?, body_mass = ?, calibration_gain = ?, "
        "calibration_offset = ?, analysis_version = ?, analysis_settings = ?, indexed_at = ?, "
        "rate_hz = ?, plates = ?, source = ?");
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
    if (moveHere && (!noteStation() || !restoreDecisions(p)))
        return false;
    return writeAnalysis(trialId, athleteId, facts.recordedAt, facts);
}

bool TrialWriter::restoreDecisions(const PreparedTrial& p)
{
    if (!p.sidecar)
        return true;
    const RecordingSidecar& s = *p.sidecar;
    const bool type = s.testType && p.chosenType == s.testType;
    if (!type && !s.boxHeightM && !s.excluded && !s.notes)
        return true;
    // The database's decisions reach the sidecars, not the other way round: a sidecar speaks
    // only for a content the database has decided nothing about (a database made again).
    {
        Query q = c_.run(QStringLiteral("SELECT 1 FROM trial_decisions WHERE content_hash = ?"),
                         {p.hash});
        if (q == nullptr)
            return false;
        if (q->next())
            return true;
    }
    return (!type || writeDecision(c_, p.hash, QStringLiteral("test_type"),
                                   QString::fromLatin1(testTypeName(*s.testType)))) &&
           (!s.boxHeightM ||
            writeDecision(c_, p.hash, QStringLiteral("box_height_m"), *s.boxHeightM)) &&
           (!s.excluded ||
            (writeDecision(c_, p.hash, QStringLiteral("excluded"), *s.excluded ? 1 : 0) &&
             writeDecision(c_, p.hash, QStringLiteral("exclude_reason"), s.excludeReason))) &&
           (!s.notes || writeDecision(c_, p.hash, QStringLiteral("notes"), *s.notes));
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

// An athlete's web login follows the athlete into a merge. On a club's server the logins are
// the web role's alone: a station's merge leaves them as they are, and the login finds the
// athlete kept through the merge's record of the gone id (web_accounts.cpp).
bool followedByWebLogins(StoreConnection& c, const QVariant& keptId, const QVariant& goneId)
{
    if (c.isPostgres()) {
        Query may = c.run(
            QStringLiteral("SELECT COALESCE((SELECT has_table_privilege(t, 'UPDATE') FROM (SELECT "
                           "to_regclass('web_users') AS t) r WHERE t IS NOT NULL), false)"));
        if (may == nullptr)
            return false;
        if (!may->next() || !may->value(0).toBool())
            return true;
    }
    return static_cast<bool>(
        c.run(QStringLiteral("UPDATE web_users SET athlete_id = ? WHERE athlete_id = ?"),
              {keptId, goneId}));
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
           step(QStringLiteral("INSERT INTO athlete_merges (gone_uid, kept_uid, gone_id) VALUES "
                               "(?, ?, ?) ON CONFLICT (gone_uid) DO UPDATE SET kept_uid = "
                               "EXCLUDED.kept_uid, gone_id = EXCLUDED.gone_id"),
                {gone.uid, kept.uid, goneId}) &&
           followedByWebLogins(c, keptId, goneId) &&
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
