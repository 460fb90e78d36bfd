#include "store/athlete_store.h"

#include "core/version.h"
#include "store/analysis_settings.h"
#include "store/athlete_names.h"
#include "store/import_pipeline.h"
#include "store/store_text.h"
#include "store/trial_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSysInfo>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <tuple>

namespace {

const char kAthleteColumns[] = "a.id, a.uid, a.name, a.sex, a.birth_year, a.height_cm, a.team, "
                               "a.external_id, a.notes, (SELECT count(*) FROM trials t WHERE "
                               "t.athlete_id = a.id)";

AthleteRecord athleteFrom(const QSqlQuery& q)
{
    AthleteRecord a;
    a.id = q.value(0).toLongLong();
    a.uid = q.value(1).toString();
    a.name = q.value(2).toString();
    a.sex = q.value(3).toString();
    if (!q.value(4).isNull())
        a.birthYear = q.value(4).toInt();
    if (!q.value(5).isNull())
        a.heightCm = q.value(5).toDouble();
    a.team = q.value(6).toString();
    a.externalId = q.value(7).toString();
    a.notes = q.value(8).toString();
    a.trialCount = q.value(9).toInt();
    return a;
}

// LIKE with the user's text taken literally.
QString likePattern(const QString& text)
{
    QString escaped;
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

QVariant id(int64_t value)
{
    return QVariant(static_cast<qlonglong>(value));
}

// The joins of every trial read: its athlete's name and the user's decisions about it.
const char kTrialsFrom[] = " FROM trials t LEFT JOIN athletes a ON a.id = t.athlete_id "
                           "LEFT JOIN trial_decisions d ON d.content_hash = t.content_hash ";

} // namespace

AthleteStore::AthleteStore()
    : station_(QSysInfo::machineHostName()), stationHost_(QSysInfo::machineHostName())
{
}

AthleteStore::~AthleteStore()
{
    close();
}

QString AthleteStore::nameKey(const QString& name)
{
    return ::nameKey(name);
}

bool AthleteStore::fail(const QString& what)
{
    failure_ = StoreFailure::Database;
    problem_ =
        connection_.problem() == SqlProblem::None ? SqlProblem::Other : connection_.problem();
    error_ = connection_.message(what);
    connection_.clearProblem();
    return false;
}

bool AthleteStore::failWith(StoreFailure kind, const QString& message)
{
    failure_ = kind;
    problem_ = kind == StoreFailure::Database ? SqlProblem::Other : SqlProblem::None;
    error_ = message;
    return false;
}

bool AthleteStore::notOpen()
{
    return failWith(StoreFailure::Database, QStringLiteral("the database is not open"));
}

bool AthleteStore::isOpen() const
{
    return connection_.isOpen();
}

void AthleteStore::close()
{
    connection_.close();
}

void AthleteStore::setDataDirectory(const QString& directory)
{
    dataDirectory_ =
        directory.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(directory).absoluteFilePath());
}

void AthleteStore::setStation(const QString& station, const QString& host, const QString& home)
{
    station_ = station;
    if (!host.isEmpty())
        stationHost_ = host;
    stationHome_ = home;
}

WriteSetup AthleteStore::writeSetup() const
{
    return {dataDirectory_, station_, stationHost_, stationHome_, kAnalysisVersion};
}

bool AthleteStore::open(const DatabaseLocation& location, Mode mode)
{
    close();
    location_ = location;
    clearError();
    problem_ = SqlProblem::None;
    schemaVersion_ = 0;
    connection_.setClientName(
        QStringLiteral("tensa42 on %1, station %2").arg(stationHost_, station_.left(8)));
    if (!connection_.open(location, mode))
        return fail(QString());
    const bool sqlite = !connection_.isPostgres();
    int version = 0;
    QString why;
    if (!readSchemaVersion(connection_, version, why)) {
        const bool denied = connection_.problem() == SqlProblem::Permission;
        fail(denied ? QString() : why);
        close();
        return false;
    }
    const int latest = kStoreSchemaVersion;
    if (version > latest) {
        failWith(StoreFailure::Database,
                 connection_.message(QStringLiteral("it was made by a newer version of tensa42 "
                                                    "(schema %1; this program knows up to %2) "
                                                    "and is left as it is")
                                         .arg(version)
                                         .arg(latest)));
        close();
        return false;
    }
    if (version < latest && mode == Mode::Read) {
        // A read never writes, so it never updates the schema either: it says how.
        failWith(StoreFailure::Database,
                 connection_.message(
                     version == 0 ? QStringLiteral("it holds no athlete database yet")
                                  : QStringLiteral("its schema is version %1, older than this "
                                                   "program's %2; update it once with "
                                                   "'tensa42-cli db upgrade' (or any command "
                                                   "that changes the database)")
                                        .arg(version)
                                        .arg(latest)));
        close();
        return false;
    }
    if (sqlite && mode != Mode::Read) {
        // WAL: readers never wait for a writer and see the last commit, never half of one.
        // FULL: a commit survives a power cut, as the user's decisions must.
        for (const char* pragma : {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = FULL"}) {
            if (!connection_.exec(QString::fromLatin1(pragma))) {
                fail(QString());
                close();
                return false;
            }
        }
    }
    if (version < latest && !migrateSchema(connection_, version, why)) {
        fail(connection_.problem() == SqlProblem::Permission ? QString() : why);
        close();
        return false;
    }
    // After the schema update: SQLite makes tables again with the keys switched off.
    if (sqlite && !connection_.exec(QStringLiteral("PRAGMA foreign_keys = ON"))) {
        fail(QString());
        close();
        return false;
    }
    schemaVersion_ = version;
    return true;
}

// --- filling

AddResult AthleteStore::addTrialFile(const QString& path, const TrialChoice& choice)
{
    AddResult result;
    clearError();
    if (!isOpen()) {
        notOpen();
        result.message = error_;
        return result;
    }
    // The user's choice of type wins over a decision kept for this content.
    auto scratch = std::make_unique<TestRecord>();
    PreparedTrial p =
        prepareTrial(path, {analysis_, nullptr, nullptr, nullptr}, *scratch, choice.testType);
    if (!p.refusal.isEmpty()) {
        result.outcome = AddOutcome::Refused;
        result.message = p.refusal;
        return result;
    }
    WriteTransaction transaction(connection_);
    if (!transaction.ok()) {
        fail(QStringLiteral("cannot start a transaction"));
        result.message = error_;
        return result;
    }
    // Without a choice, a type the user decided for this content before is the type.
    if (!choice.testType) {
        Query q = connection_.run(QStringLiteral("SELECT test_type FROM trial_decisions "
                                                 "WHERE content_hash = ? AND test_type IS "
                                                 "NOT NULL"),
                                  {p.hash});
        if (q == nullptr) {
            fail(QString());
            result.message = error_;
            return result;
        }
        std::optional<TestType> decided;
        if (q->next())
            decided = testTypeFromName(q->value(0).toString().toStdString());
        if (decided && decided != p.chosenType)
            p = prepareTrial(path, {analysis_, nullptr, nullptr, nullptr}, *scratch, decided,
                             p.hash);
    }
    TrialWriter writer(connection_, writeSetup());
    result = writer.insert(p, choice);
    if (result.outcome != AddOutcome::Added && result.outcome != AddOutcome::AlreadyThere) {
        transaction.rollback();
        if (result.outcome == AddOutcome::Failed) {
            fail(QStringLiteral("cannot add %1").arg(path));
            result.message = error_;
        }
        return result;
    }
    if (!transaction.commit()) {
        fail(QStringLiteral("cannot commit the trial"));
        result.outcome = AddOutcome::Failed;
        result.message = error_;
    }
    return result;
}

ImportSummary AthleteStore::importFiles(const QStringList& files, const ImportProgress& progress)
{
    ImportSummary summary;
    clearError();
    if (!isOpen()) {
        notOpen();
        summary.failure = error_;
        return summary;
    }
    summary = ::importFiles(
        connection_,
        {analysis_, writeSetup(), stationHost_, exportFolders({}, exportImport_, false)}, files,
        progress);
    connection_.clearProblem();
    return summary;
}

ImportSummary AthleteStore::importFolders(const QStringList& folders,
                                          const ImportProgress& progress, bool keepForFolders)
{
    ImportSummary summary;
    clearError();
    if (!isOpen()) {
        notOpen();
        summary.failure = error_;
        return summary;
    }
    std::vector<std::pair<QString, QString>> missing;
    const QStringList files = dataFilesBelow(folders, missing);
    summary = ::importFiles(connection_,
                            {analysis_, writeSetup(), stationHost_,
                             exportFolders(folders, exportImport_, keepForFolders)},
                            files, progress);
    connection_.clearProblem();
    summary.refused.insert(summary.refused.begin(), missing.begin(), missing.end());
    return summary;
}

ImportSummary AthleteStore::rebuild(const QStringList& folders, RebuildRange range,
                                    const ImportProgress& progress)
{
    ImportSummary summary;
    clearError();
    if (!isOpen()) {
        notOpen();
        summary.failure = error_;
        return summary;
    }
    summary = rebuildFolders(
        connection_,
        {analysis_, writeSetup(), stationHost_, exportFolders(folders, exportImport_, false)},
        folders, range, progress);
    connection_.clearProblem();
    return summary;
}

bool AthleteStore::reanalysisCondition(int analysisVersion, QString& where, QVariantList& values,
                                       bool decidedTypesOnly)
{
    const QString decided =
        QStringLiteral("(d.test_type IS NOT NULL AND d.test_type <> t.test_type AND (t.kind = "
                       "'power') = (d.test_type IN ('cmj', 'sj')))");
    const QVariantList stations = {station_, stationHost_.isEmpty() ? station_ : stationHost_};
    if (decidedTypesOnly) {
        where = QStringLiteral("t.station IN (?, ?) AND ") + decided;
        values = stations;
        return true;
    }
    where = QStringLiteral("t.analysis_version < ?");
    values = {analysisVersion};
    // Few distinct settings texts: each is compared with what the store's options give its type.
    Query q =
        connection_.run(QStringLiteral("SELECT test_type, analysis_settings FROM trials WHERE "
                                       "analysis_version = ? GROUP BY test_type, "
                                       "analysis_settings"),
                        {analysisVersion});
    if (q == nullptr)
        return fail(QString());
    while (q->next()) {
        const QString type = q->value(0).toString();
        const QString settings = q->value(1).toString();
        if (settings == QString::fromStdString(methodTextFor(type.toStdString(), analysis_)))
            continue;
        where += QStringLiteral(" OR (t.analysis_version = ? AND t.test_type = ? AND "
                                "t.analysis_settings = ?)");
        values << analysisVersion << type << settings;
    }
    // A type another station decided, which this one analyses from its file; and only the
    // files of this station are here to read.
    where = QStringLiteral("t.station IN (?, ?) AND (") + where + QStringLiteral(" OR ") + decided +
            QLatin1Char(')');
    values = stations + values;
    return true;
}

std::vector<TrialRecord> AthleteStore::trialsToReanalyse(int analysisVersion, bool decidedTypesOnly)
{
    QString where;
    QVariantList values;
    clearError();
    if (!isOpen() || !reanalysisCondition(analysisVersion, where, values, decidedTypesOnly))
        return {};
    return readTrials(where, values, false);
}

int AthleteStore::reanalysisCount(int analysisVersion)
{
    QString where;
    QVariantList values;
    clearError();
    if (!isOpen() || !reanalysisCondition(analysisVersion, where, values))
        return 0;
    Query q =
        connection_.run(QStringLiteral("SELECT COUNT(*) FROM trials t LEFT JOIN trial_decisions d "
                                       "ON d.content_hash = t.content_hash WHERE ") +
                            where,
                        values);
    if (q == nullptr) {
        fail(QString());
        return 0;
    }
    const int count = q->next() ? q->value(0).toInt() : 0;
    return count;
}

ImportSummary AthleteStore::reanalyse(int analysisVersion, const ImportProgress& progress,
                                      bool decidedTypesOnly)
{
    ImportSummary summary;
    clearError();
    if (!isOpen()) {
        notOpen();
        summary.failure = error_;
        return summary;
    }
    const std::vector<TrialRecord> old = trialsToReanalyse(analysisVersion, decidedTypesOnly);
    if (!error_.isEmpty()) {
        summary.failure = error_;
        return summary;
    }
    std::vector<QString> paths;
    paths.reserve(old.size());
    for (const TrialRecord& t : old)
        paths.push_back(absoluteFilePath(t));
    WriteSetup setup = writeSetup();
    setup.analysisVersion = analysisVersion;
    summary = reanalyseTrials(connection_, {analysis_, setup, stationHost_, nullptr}, old, paths,
                              progress);
    connection_.clearProblem();
    return summary;
}

// --- athletes

std::vector<AthleteRecord> AthleteStore::readAthletes(const QString& where,
                                                      const QVariantList& values)
{
    std::vector<AthleteRecord> out;
    clearError();
    if (!isOpen()) {
        notOpen();
        return out;
    }
    Query q = connection_.run(
        QStringLiteral("SELECT %1 FROM athletes a WHERE ").arg(QLatin1String(kAthleteColumns)) +
            where,
        values);
    if (q == nullptr) {
        fail(QString());
        return out;
    }
    while (q->next())
        out.push_back(athleteFrom(*q));
    return out;
}

std::vector<AthleteRecord> AthleteStore::athletes(const AthleteFilter& filter)
{
    QString where = QStringLiteral("1 = 1");
    QVariantList values;
    const QString typed = filter.nameContains;
    if (!cleanName(typed).isEmpty()) {
        // The folding key finds "Zoë O'Brien" for "zoe obrien"; the name itself answers a
        // search for punctuation.
        const QString key = searchKey(typed);
        where += key.isEmpty() ? QStringLiteral(" AND a.name_key LIKE ? ESCAPE '\\'")
                               : QStringLiteral(" AND (a.search_key LIKE ? ESCAPE '\\' OR "
                                                "a.name_key LIKE ? ESCAPE '\\')");
        if (!key.isEmpty())
            values << likePattern(key);
        values << likePattern(cleanName(typed).toCaseFolded());
    }
    if (filter.team) {
        where += QStringLiteral(" AND a.team = ?");
        values << *filter.team;
    }
    return readAthletes(where + QStringLiteral(" ORDER BY a.name_key, a.id"), values);
}

std::optional<AthleteRecord> AthleteStore::athlete(int64_t athleteId)
{
    auto found = readAthletes(QStringLiteral("a.id = ?"), {id(athleteId)});
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

std::optional<AthleteRecord> AthleteStore::athleteByUid(const QString& uid)
{
    if (!isOpen()) {
        notOpen();
        return std::nullopt;
    }
    TrialWriter writer(connection_, writeSetup());
    const auto found = writer.athleteIdByUid(uid);
    if (connection_.failed()) {
        fail(QString());
        return std::nullopt;
    }
    return found ? athlete(*found) : std::nullopt;
}

std::vector<AthleteRecord> AthleteStore::athletesNamed(const QString& name)
{
    return readAthletes(QStringLiteral("a.name_key = ? ORDER BY a.id"), {::nameKey(name)});
}

std::vector<AthleteRecord> AthleteStore::athletesFormerlyNamed(const QString& name)
{
    return readAthletes(QStringLiteral("a.id IN (SELECT athlete_id FROM athlete_aliases WHERE "
                                       "name_key = ?) ORDER BY a.id"),
                        {::nameKey(name)});
}

std::optional<int64_t> AthleteStore::createAthlete(const AthleteRecord& athlete)
{
    clearError();
    if (!isOpen()) {
        notOpen();
        return std::nullopt;
    }
    const QString name = cleanName(athlete.name);
    if (const QString why = nameProblem(name); !why.isEmpty()) {
        failWith(StoreFailure::Invalid, why);
        return std::nullopt;
    }
    WriteTransaction transaction(connection_);
    if (!transaction.ok()) {
        fail(QString());
        return std::nullopt;
    }
    Query q = connection_.run(
        QStringLiteral("INSERT INTO athletes (uid, name, name_key, search_key, sex, birth_year, "
                       "height_cm, team, external_id, notes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
                       "?) RETURNING id"),
        {athlete.uid.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces)
                               : athlete.uid.trimmed(),
         name, ::nameKey(name), searchKey(name), athlete.sex, optionalInt(athlete.birthYear),
         optionalDouble(athlete.heightCm), cleanName(athlete.team), cleanText(athlete.externalId),
         cleanText(athlete.notes)});
    if (q == nullptr || !q->next()) {
        transaction.rollback();
        fail(QStringLiteral("cannot add the athlete"));
        return std::nullopt;
    }
    const int64_t made = q->value(0).toLongLong();
    if (!transaction.commit()) {
        fail(QString());
        return std::nullopt;
    }
    return made;
}

bool AthleteStore::simpleUpdate(const QString& sql, const QVariantList& values, const QString& what)
{
    clearError();
    if (!isOpen())
        return notOpen();
    WriteTransaction transaction(connection_);
    if (!transaction.ok())
        return fail(what);
    Query q = connection_.run(sql, values);
    if (q == nullptr) {
        transaction.rollback();
        return fail(what);
    }
    const int changed = q->numRowsAffected();
    if (changed <= 0) {
        transaction.rollback();
        return failWith(
            StoreFailure::NotFound,
            QStringLiteral("database %1: %2: no such record").arg(location_.text, what));
    }
    if (!transaction.commit())
        return fail(what);
    return true;
}

namespace {

// In the open transaction: the athlete's name becomes name; the name it had stays an alias, so
// files that name it still find the athlete.
bool writeName(StoreConnection& c, int64_t athleteId, const QString& name)
{
    Query old =
        c.run(QStringLiteral("SELECT name, name_key FROM athletes WHERE id = ?"), {id(athleteId)});
    if (old == nullptr)
        return false;
    if (!old->next()) {
        return true; // nothing to rename: the update says so
    }
    const QString oldName = old->value(0).toString(), oldKey = old->value(1).toString();
    const QString key = nameKey(name);
    Query u = c.run(QStringLiteral("UPDATE athletes SET name = ?, name_key = ?, "
                                   "search_key = ? WHERE id = ?"),
                    {name, key, searchKey(name), id(athleteId)});
    if (u == nullptr)
        return false;
    if (oldKey == key)
        return true;
    Query alias = c.run(QStringLiteral("INSERT INTO athlete_aliases (athlete_id, name, "
                                       "name_key) VALUES (?, ?, ?) ON CONFLICT (name_key, "
                                       "athlete_id) DO NOTHING"),
                        {id(athleteId), oldName, oldKey});
    if (alias == nullptr)
        return false;
    Query current = c.run(QStringLiteral("DELETE FROM athlete_aliases WHERE athlete_id = ? "
                                         "AND name_key = ?"),
                          {id(athleteId), key});
    if (current == nullptr)
        return false;
    return true;
}

} // namespace

bool AthleteStore::updateAthlete(const AthleteRecord& athlete)
{
    const QString name = cleanName(athlete.name);
    if (const QString why = nameProblem(name); !why.isEmpty())
        return failWith(StoreFailure::Invalid, why);
    clearError();
    if (!isOpen())
        return notOpen();
    const QString what = QStringLiteral("cannot change athlete %1").arg(athlete.id);
    WriteTransaction transaction(connection_);
    if (!transaction.ok())
        return fail(what);
    Query q = connection_.run(
        QStringLiteral("UPDATE athletes SET sex = ?, birth_year = ?, height_cm = ?, team = ?, "
                       "external_id = ?, notes = ? WHERE id = ?"),
        {athlete.sex, optionalInt(athlete.birthYear), optionalDouble(athlete.heightCm),
         cleanName(athlete.team), cleanText(athlete.externalId), cleanText(athlete.notes),
         id(athlete.id)});
    const int changed = q ? q->numRowsAffected() : 0;
    if (q == nullptr || changed <= 0 || !writeName(connection_, athlete.id, name) ||
        !transaction.commit()) {
        transaction.rollback();
        if (q != nullptr && changed <= 0)
            return failWith(
                StoreFailure::NotFound,
                QStringLiteral("database %1: no athlete %2").arg(location_.text).arg(athlete.id));
        return fail(what);
    }
    return true;
}

bool AthleteStore::renameAthlete(int64_t athleteId, const QString& name)
{
    const QString clean = cleanName(name);
    clearError();
    if (const QString why = nameProblem(clean); !why.isEmpty())
        return failWith(StoreFailure::Invalid, why);
    if (!isOpen())
        return notOpen();
    if (!athlete(athleteId))
        return error_.isEmpty() ? failWith(StoreFailure::NotFound, QStringLiteral("database %1: no "
                                                                                  "athlete %2")
                                                                       .arg(location_.text)
                                                                       .arg(athleteId))
                                : false;
    WriteTransaction transaction(connection_);
    if (!transaction.ok() || !writeName(connection_, athleteId, clean) || !transaction.commit())
        return fail(QStringLiteral("cannot rename athlete %1").arg(athleteId));
    return true;
}

bool AthleteStore::setTeam(int64_t athleteId, const QString& team)
{
    return simpleUpdate(QStringLiteral("UPDATE athletes SET team = ? WHERE id = ?"),
                        {cleanName(team), id(athleteId)},
                        QStringLiteral("cannot set the team of athlete %1").arg(athleteId));
}

bool AthleteStore::mergeAthletes(int64_t kept, int64_t gone)
{
    clearError();
    if (!isOpen())
        return notOpen();
    if (kept == gone)
        return failWith(StoreFailure::Invalid,
                        QStringLiteral("an athlete cannot be merged with itself"));
    // Read under the write lock: what is merged is what is there.
    WriteTransaction transaction(connection_);
    if (!transaction.ok())
        return fail(QStringLiteral("cannot merge the athletes"));
    const auto a = athlete(kept);
    const auto b = a ? athlete(gone) : std::nullopt;
    if (!a || !b) {
        if (!error_.isEmpty())
            return false;
        return failWith(
            StoreFailure::NotFound,
            QStringLiteral("database %1: no athlete %2").arg(location_.text).arg(a ? gone : kept));
    }
    if (!mergeInto(connection_, *a, *b) || !transaction.commit())
        return fail(QStringLiteral("cannot merge the athletes"));
    return true;
}

// --- trials

std::vector<TrialRecord> AthleteStore::readTrials(const QString& where, const QVariantList& values,
                                                  bool withMetrics)
{
    std::vector<TrialRecord> out;
    clearError();
    if (!isOpen()) {
        notOpen();
        return out;
    }
    const QString from = QLatin1String(kTrialsFrom) + QStringLiteral("WHERE ") + where;
    // The trials, their metrics and their flags as one moment of the database.
    const ReadSnapshot snapshot(connection_);
    if (!snapshot.ok()) {
        fail(QString());
        return out;
    }
    Query q = connection_.run(
        QStringLiteral("SELECT t.id, t.uid, t.athlete_id, a.name, t.subject_name, t.subject_sex, "
                       "t.kind, t.test_type, t.recorded_at, t.file_path, t.content_hash, "
                       "t.sample_count, t.body_mass, t.calibration_gain, t.calibration_offset, "
                       "COALESCE(d.excluded, 0), COALESCE(d.exclude_reason, ''), "
                       "COALESCE(d.notes, ''), t.analysis_version, t.analysis_settings, "
                       "t.station, t.indexed_at, d.test_type, d.box_height_m, t.rate_hz, "
                       "t.plates, t.source") +
            from + QStringLiteral(" ORDER BY t.recorded_at, t.id"),
        values);
    if (q == nullptr) {
        fail(QString());
        return out;
    }
    std::map<int64_t, size_t> index;
    while (q->next()) {
        TrialRecord t;
        t.id = q->value(0).toLongLong();
        t.uid = q->value(1).toString();
        if (!q->value(2).isNull())
            t.athleteId = q->value(2).toLongLong();
        t.athleteName = q->value(3).toString();
        t.subjectName = q->value(4).toString();
        t.subjectSex = q->value(5).toString();
        t.kind = q->value(6).toString();
        t.testType =
            testTypeFromName(q->value(7).toString().toStdString()).value_or(TestType::Force);
        t.recordedAt = q->value(8).toLongLong();
        t.filePath = q->value(9).toString();
        t.contentHash = q->value(10).toString();
        t.sampleCount = q->value(11).toInt();
        t.bodyMass = q->value(12).toDouble();
        t.calibrationGain = q->value(13).toDouble();
        t.calibrationOffset = q->value(14).toDouble();
        t.excluded = q->value(15).toInt() != 0;
        t.excludeReason = q->value(16).toString();
        t.notes = q->value(17).toString();
        t.analysisVersion = q->value(18).toInt();
        t.analysisSettings = q->value(19).toString();
        t.station = q->value(20).toString();
        t.indexedAt = q->value(21).toLongLong();
        t.testTypeChosen = !q->value(22).isNull();
        if (!q->value(23).isNull())
            t.boxHeightM = q->value(23).toDouble();
        t.rateHz = q->value(24).toDouble();
        t.plates = q->value(25).toInt();
        t.source = q->value(26).toString();
        index[t.id] = out.size();
        out.push_back(std::move(t));
    }
    if (!withMetrics || out.empty())
        return out;
    Query m =
        connection_.run(QStringLiteral("SELECT trial_id, name, value, unit, decimals, "
                                       "repetition FROM metrics WHERE trial_id IN (SELECT t.id") +
                            from + QStringLiteral(") ORDER BY trial_id, repetition, ordinal"),
                        values);
    if (m == nullptr) {
        fail(QString());
        return {};
    }
    while (m->next()) {
        const auto it = index.find(m->value(0).toLongLong());
        if (it == index.end())
            continue;
        out[it->second].metrics.push_back({m->value(1).toString(), m->value(2).toDouble(),
                                           m->value(3).toString(), m->value(4).toInt(),
                                           m->value(5).toInt()});
    }
    Query f = connection_.run(QStringLiteral("SELECT trial_id, code, reason FROM flags WHERE "
                                             "trial_id IN (SELECT t.id") +
                                  from + QStringLiteral(")"),
                              values);
    if (f == nullptr) {
        fail(QString());
        return {};
    }
    while (f->next()) {
        const auto it = index.find(f->value(0).toLongLong());
        if (it != index.end())
            out[it->second].flags.push_back({f->value(1).toString(), f->value(2).toString()});
    }
    return out;
}

std::vector<TrialRecord> AthleteStore::trials(const TrialFilter& filter)
{
    QString where = QStringLiteral("1 = 1");
    QVariantList values;
    if (filter.unassignedOnly) {
        where += QStringLiteral(" AND t.athlete_id IS NULL");
    } else if (filter.athleteId) {
        where += QStringLiteral(" AND t.athlete_id = ?");
        values << id(*filter.athleteId);
    }
    if (filter.since) {
        where += QStringLiteral(" AND t.recorded_at >= ?");
        values << id(*filter.since);
    }
    if (filter.until) {
        where += QStringLiteral(" AND t.recorded_at < ?");
        values << id(*filter.until);
    }
    if (filter.testType) {
        where += QStringLiteral(" AND t.test_type = ?");
        values << QString::fromLatin1(testTypeName(*filter.testType));
    }
    if (!filter.includeExcluded)
        where += QStringLiteral(" AND COALESCE(d.excluded, 0) = 0");
    return readTrials(where, values, filter.withMetrics);
}

bool AthleteStore::isThisStations(const TrialRecord& trial) const
{
    // Older versions recorded the machine's name as the station.
    return trial.station == station_ || (!stationHost_.isEmpty() && trial.station == stationHost_);
}

std::vector<TrialFileFacts> AthleteStore::fileFactsOfThisStation(std::optional<int64_t> athleteId,
                                                                 std::optional<int64_t> trialId)
{
    std::vector<TrialFileFacts> out;
    clearError();
    if (!isOpen()) {
        notOpen();
        return out;
    }
    QString where = QStringLiteral("t.station IN (?, ?)");
    QVariantList values = {station_, stationHost_.isEmpty() ? station_ : stationHost_};
    if (athleteId) {
        where += QStringLiteral(" AND t.athlete_id = ?");
        values << id(*athleteId);
    }
    if (trialId) {
        where += QStringLiteral(" AND t.id = ?");
        values << id(*trialId);
    }
    const ReadSnapshot snapshot(connection_);
    if (!snapshot.ok()) {
        fail(QString());
        return out;
    }
    const std::vector<TrialRecord> trials = readTrials(where, values, false);
    if (!error_.isEmpty() || trials.empty())
        return out;
    struct Decided
    {
        std::optional<QString> athleteUid;
        bool any = false;
    };
    QHash<QString, Decided> decided;
    struct Who
    {
        AthleteRecord athlete;
        QStringList formerNames;
        QStringList mergedUids;
    };
    std::map<int64_t, Who> athletes;
    QHash<QString, int64_t> byUid;
    {
        Query q = connection_.run(
            QStringLiteral("SELECT d.content_hash, d.athlete_uid, d.test_type IS NOT NULL OR "
                           "d.box_height_m IS NOT NULL OR d.excluded <> 0 OR d.notes <> '' FROM "
                           "trial_decisions d JOIN trials t ON t.content_hash = d.content_hash "
                           "WHERE ") +
                where,
            values);
        if (q == nullptr) {
            fail(QString());
            return {};
        }
        while (q->next()) {
            Decided d;
            if (!q->value(1).isNull())
                d.athleteUid = q->value(1).toString();
            d.any = q->value(2).toBool() || d.athleteUid.has_value();
            decided.insert(q->value(0).toString(), d);
        }
    }
    for (const TrialRecord& t : trials)
        if (t.athleteId)
            athletes[*t.athleteId];
    for (auto& [athleteId, who] : athletes) {
        const auto found = readAthletes(QStringLiteral("a.id = ?"), {id(athleteId)});
        if (!error_.isEmpty())
            return {};
        if (!found.empty())
            who.athlete = found.front();
        byUid.insert(who.athlete.uid, athleteId);
        Query q = connection_.run(QStringLiteral("SELECT name FROM athlete_aliases WHERE "
                                                 "athlete_id = ? ORDER BY name_key"),
                                  {id(athleteId)});
        if (q == nullptr) {
            fail(QString());
            return {};
        }
        while (q->next())
            who.formerNames << q->value(0).toString();
    }
    {
        Query q = connection_.run(QStringLiteral("SELECT gone_uid, kept_uid FROM athlete_merges "
                                                 "ORDER BY gone_uid"));
        if (q == nullptr) {
            fail(QString());
            return {};
        }
        while (q->next())
            if (const auto it = byUid.constFind(q->value(1).toString()); it != byUid.constEnd())
                athletes[*it].mergedUids << q->value(0).toString();
    }
    for (const TrialRecord& t : trials) {
        TrialFileFacts f;
        f.trial = t;
        RecordingSidecar& s = f.facts;
        s.contentHash = t.contentHash;
        const auto d = decided.constFind(t.contentHash);
        if (d != decided.constEnd()) {
            if (t.testTypeChosen)
                s.testType = t.testType;
            s.boxHeightM = t.boxHeightM;
            s.excluded = t.excluded;
            s.excludeReason = t.excluded ? t.excludeReason : QString();
            s.notes = t.notes;
            f.needed = d->any;
        }
        if (t.athleteId) {
            const Who& who = athletes[*t.athleteId];
            s.athleteUid = who.athlete.uid;
            s.athleteName = who.athlete.name;
            s.athleteSex = who.athlete.sex;
            s.formerNames = who.formerNames;
            s.mergedUids = who.mergedUids;
            // The file alone gives back an athlete of its subject's name and sex, with the uid
            // of that name.
            f.needed = f.needed || who.athlete.name != t.subjectName ||
                       who.athlete.sex != t.subjectSex ||
                       who.athlete.uid != athleteUidOfName(t.subjectName, t.subjectSex);
        }
        out.push_back(std::move(f));
    }
    return out;
}

std::vector<TrialRecord> AthleteStore::unassignedTrials()
{
    TrialFilter filter;
    filter.unassignedOnly = true;
    return trials(filter);
}

std::optional<TrialRecord> AthleteStore::trial(int64_t trialId)
{
    auto found = readTrials(QStringLiteral("t.id = ?"), {id(trialId)}, true);
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

std::optional<TrialRecord> AthleteStore::trialByUid(const QString& uid)
{
    auto found = readTrials(QStringLiteral("t.uid = ?"), {uid.trimmed()}, true);
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

std::optional<QString> AthleteStore::contentHashOf(int64_t trialId)
{
    Query q = connection_.run(QStringLiteral("SELECT content_hash FROM trials WHERE id = ?"),
                              {id(trialId)});
    if (q == nullptr)
        return std::nullopt;
    std::optional<QString> hash;
    if (q->next())
        hash = q->value(0).toString();
    return hash;
}

bool AthleteStore::decide(const QString& contentHash, const QString& column, const QVariant& value)
{
    return writeDecision(connection_, contentHash, column, value);
}

bool AthleteStore::assignTrial(int64_t trialId, int64_t athleteId)
{
    clearError();
    if (!isOpen())
        return notOpen();
    const auto who = athlete(athleteId);
    if (!who) {
        if (!error_.isEmpty())
            return false;
        return failWith(
            StoreFailure::NotFound,
            QStringLiteral("database %1: no athlete %2").arg(location_.text).arg(athleteId));
    }
    WriteTransaction transaction(connection_);
    if (!transaction.ok())
        return fail(QString());
    const std::optional<QString> hash = contentHashOf(trialId);
    auto step = [this](const QString& sql, const QVariantList& values) {
        Query q = connection_.run(sql, values);
        return q != nullptr;
    };
    if (!hash) {
        transaction.rollback();
        if (connection_.failed())
            return fail(QString());
        return failWith(
            StoreFailure::NotFound,
            QStringLiteral("database %1: no trial %2").arg(location_.text).arg(trialId));
    }
    if (!step(QStringLiteral("UPDATE trials SET athlete_id = ? WHERE id = ?"),
              {id(athleteId), id(trialId)}) ||
        !step(QStringLiteral("UPDATE metrics SET athlete_id = ? WHERE trial_id = ?"),
              {id(athleteId), id(trialId)}) ||
        !decide(*hash, QStringLiteral("athlete_uid"), who->uid) || !transaction.commit()) {
        transaction.rollback();
        return fail(QStringLiteral("cannot assign the trial"));
    }
    return true;
}

bool AthleteStore::setTrialExcluded(int64_t trialId, bool excluded, const QString& reason)
{
    clearError();
    if (!isOpen())
        return notOpen();
    const QString what = QStringLiteral("trial %1").arg(trialId);
    WriteTransaction transaction(connection_);
    if (!transaction.ok())
        return fail(what);
    const std::optional<QString> hash = contentHashOf(trialId);
    if (!hash) {
        transaction.rollback();
        if (connection_.failed())
            return fail(what);
        return failWith(
            StoreFailure::NotFound,
            QStringLiteral("database %1: %2: no such record").arg(location_.text, what));
    }
    if (!decide(*hash, QStringLiteral("excluded"), excluded ? 1 : 0) ||
        !decide(*hash, QStringLiteral("exclude_reason"),
                excluded ? cleanText(reason).trimmed() : QString()) ||
        !transaction.commit()) {
        transaction.rollback();
        return fail(what);
    }
    return true;
}

bool AthleteStore::setTrialNotes(int64_t trialId, const QString& notes)
{
    clearError();
    if (!isOpen())
        return notOpen();
    const QString what = QStringLiteral("trial %1").arg(trialId);
    WriteTransaction transaction(connection_);
    if (!transaction.ok())
        return fail(what);
    const std::optional<QString> hash = contentHashOf(trialId);
    if (!hash) {
        transaction.rollback();
        if (connection_.failed())
            return fail(what);
        return failWith(
            StoreFailure::NotFound,
            QStringLiteral("database %1: %2: no such record").arg(location_.text, what));
    }
    if (!decide(*hash, QStringLiteral("notes"), notes) || !transaction.commit()) {
        transaction.rollback();
        return fail(what);
    }
    return true;
}

bool AthleteStore::setTrialTestType(int64_t trialId, TestType type,
                                    std::optional<double> boxHeightM)
{
    clearError();
    if (!isOpen())
        return notOpen();
    const auto t = trial(trialId);
    if (!t) {
        if (!error_.isEmpty())
            return false;
        return failWith(
            StoreFailure::NotFound,
            QStringLiteral("database %1: no trial %2").arg(location_.text).arg(trialId));
    }
    const TestKind kind = t->kind == QLatin1String("power") ? TestKind::Power : TestKind::Force;
    if (!testTypeFits(type, kind))
        return failWith(
            StoreFailure::Invalid,
            QStringLiteral("trial %1 is a %2 test, and '%3' is the analysis of a %4 "
                           "test")
                .arg(trialId)
                .arg(t->kind, QLatin1String(testTypeName(type)),
                     kind == TestKind::Power ? QStringLiteral("force") : QStringLiteral("power")));
    // A drop jump keeps the box height it had unless a new one is given.
    auto decideType = [&] {
        return decide(t->contentHash, QStringLiteral("test_type"),
                      QString::fromLatin1(testTypeName(type))) &&
               (!boxHeightM && type == TestType::Drop
                    ? true
                    : decide(t->contentHash, QStringLiteral("box_height_m"),
                             optionalDouble(boxHeightM)));
    };
    if (!isThisStations(*t)) {
        // Its file is on the station that added it, which analyses it as this type at its next
        // sync; a path here may name another file.
        WriteTransaction transaction(connection_);
        if (!transaction.ok() || !decideType() || !transaction.commit())
            return fail(QStringLiteral("cannot change the test type of trial %1").arg(trialId));
        return true;
    }
    const QString path = absoluteFilePath(*t);
    auto scratch = std::make_unique<TestRecord>();
    const PreparedTrial p =
        prepareTrial(path, {analysis_, nullptr, nullptr, nullptr}, *scratch, type, t->contentHash);
    if (!p.refusal.isEmpty())
        return failWith(StoreFailure::NotFound,
                        QStringLiteral("the metrics of trial %1 are computed from its file, which "
                                       "cannot be read: %2: %3")
                            .arg(trialId)
                            .arg(path, p.refusal));
    if (p.hash != t->contentHash)
        return failWith(StoreFailure::Invalid,
                        QStringLiteral("the file of trial %1 has changed since it was added: %2")
                            .arg(trialId)
                            .arg(path));
    WriteTransaction transaction(connection_);
    if (!transaction.ok())
        return fail(QString());
    TrialWriter writer(connection_, writeSetup());
    if (!decideType() || !writer.refresh(trialId, t->athleteId, p, false) || !transaction.commit())
        return fail(QStringLiteral("cannot change the test type of trial %1").arg(trialId));
    return true;
}

bool AthleteStore::removeTrial(int64_t trialId)
{
    return simpleUpdate(QStringLiteral("DELETE FROM trials WHERE id = ?"), {id(trialId)},
                        QStringLiteral("trial %1").arg(trialId));
}

QString AthleteStore::absoluteFilePath(const TrialRecord& trial) const
{
    // Another station's path names a file on its machine, maybe another one here.
    if (!isThisStations(trial))
        return {};
    if (QDir::isAbsolutePath(trial.filePath) || dataDirectory_.isEmpty())
        return trial.filePath;
    return QDir::cleanPath(QDir(dataDirectory_).filePath(trial.filePath));
}

std::vector<TrendPoint> AthleteStore::trend(int64_t athleteId, const QString& metric,
                                            std::optional<TestType> testType)
{
    std::vector<TrendPoint> out;
    clearError();
    if (!isOpen()) {
        notOpen();
        return out;
    }
    QString sql = QStringLiteral(
        "SELECT m.trial_id, m.recorded_at, m.value, m.unit, m.decimals, d.box_height_m FROM "
        "metrics m "
        "JOIN "
        "trials t ON t.id = m.trial_id LEFT JOIN trial_decisions d ON d.content_hash = "
        "t.content_hash WHERE m.athlete_id = ? AND m.name = ? AND m.repetition = 0 AND "
        "COALESCE(d.excluded, 0) = 0");
    QVariantList values = {id(athleteId), metric};
    if (testType) {
        sql += QStringLiteral(" AND t.test_type = ?");
        values << QString::fromLatin1(testTypeName(*testType));
    }
    Query q = connection_.run(sql + QStringLiteral(" ORDER BY m.recorded_at, m.trial_id"), values);
    if (q == nullptr) {
        fail(QString());
        return out;
    }
    while (q->next()) {
        const QVariant box = q->value(5);
        out.push_back({q->value(0).toLongLong(), q->value(1).toLongLong(), q->value(2).toDouble(),
                       q->value(3).toString(), q->value(4).toInt(),
                       box.isNull() ? std::nullopt : std::optional<double>(box.toDouble())});
    }
    return out;
}

QStringList AthleteStore::metricNames(std::optional<int64_t> athleteId)
{
    QStringList out;
    clearError();
    if (!isOpen()) {
        notOpen();
        return out;
    }
    // From name to next name along an index, a few dozen probes: a DISTINCT would read every
    // value of the database.
    const QString sql =
        QStringLiteral("WITH RECURSIVE n(name) AS (SELECT min(name) FROM metrics WHERE%1 name IS "
                       "NOT NULL UNION ALL SELECT (SELECT min(name) FROM metrics WHERE%1 name > "
                       "n.name) FROM n WHERE n.name IS NOT NULL) SELECT name FROM n WHERE name "
                       "IS NOT NULL ORDER BY name")
            .arg(athleteId ? QStringLiteral(" athlete_id = ? AND") : QString());
    Query q =
        athleteId ? connection_.run(sql, {id(*athleteId), id(*athleteId)}) : connection_.run(sql);
    if (q == nullptr) {
        fail(QString());
        return out;
    }
    while (q->next())
        out << q->value(0).toString();
    return out;
}

std::vector<MetricValue> AthleteStore::metricValuesOfAthletes(const std::optional<QString>& team,
                                                              TestType testType,
                                                              const QString& metric)
{
    std::vector<MetricValue> out;
    clearError();
    if (!isOpen()) {
        notOpen();
        return out;
    }
    const ReadSnapshot snapshot(connection_);
    if (!snapshot.ok()) {
        fail(QString());
        return out;
    }
    // Few trials are excluded or flagged: read apart, so that the values come from one range of
    // the trend index per athlete. So are the trials of other test types: a join would look up
    // the trial of every value.
    const QString typeName = QString::fromLatin1(testTypeName(testType));
    std::set<int64_t> excluded, flagged;
    for (auto [sql, into] :
         {std::pair{"SELECT t.id FROM trials t JOIN trial_decisions d ON d.content_hash = "
                    "t.content_hash WHERE d.excluded <> 0",
                    &excluded},
          std::pair{"SELECT DISTINCT trial_id FROM flags", &flagged}}) {
        Query q = connection_.run(QString::fromLatin1(sql));
        if (q == nullptr) {
            fail(QString());
            return out;
        }
        while (q->next())
            into->insert(q->value(0).toLongLong());
    }
    std::vector<int64_t> otherTypes;
    if (Query q = connection_.run(QStringLiteral("SELECT id FROM trials WHERE test_type <> ?"),
                                  {typeName})) {
        while (q->next())
            otherTypes.push_back(q->value(0).toLongLong());
    } else {
        fail(QString());
        return out;
    }
    std::sort(otherTypes.begin(), otherTypes.end());
    // A drop jump's box is a decision, known for few trials.
    std::map<int64_t, double> boxes;
    if (testType == TestType::Drop) {
        Query q = connection_.run(
            QStringLiteral("SELECT t.id, d.box_height_m FROM trials t JOIN trial_decisions d ON "
                           "d.content_hash = t.content_hash WHERE d.box_height_m IS NOT NULL AND "
                           "t.test_type = ?"),
            {typeName});
        if (q == nullptr) {
            fail(QString());
            return out;
        }
        while (q->next())
            boxes[q->value(0).toLongLong()] = q->value(1).toDouble();
    }
    // From the team index alone. Unordered: read from the index the rows come in order anyway,
    // and otherwise a server would sort them all on disk where sorting here is cheap.
    QString where = QStringLiteral(
        " FROM metrics m WHERE m.name = ? AND m.repetition = 0 AND m.athlete_id IS NOT NULL");
    QVariantList values = {metric};
    if (team) {
        where += QStringLiteral(" AND m.athlete_id IN (SELECT id FROM athletes WHERE team = ?)");
        values << *team;
    }
    const bool postgres = connection_.isPostgres();
    // A server sends one row per athlete, its values as text: taking 100,000 rows one by one
    // costs the client more than the server's whole query. The server writes a double as the
    // shortest text that reads back as the same number. A metric has one unit.
    Query q = connection_.run(
        postgres ? QStringLiteral("SELECT m.athlete_id, min(m.unit), string_agg(concat_ws(' ', "
                                  "m.trial_id, m.recorded_at, m.decimals, m.value), ' ')") +
                       where + QStringLiteral(" GROUP BY m.athlete_id")
                 : QStringLiteral("SELECT m.athlete_id, m.unit, m.trial_id, m.recorded_at, "
                                  "m.decimals, m.value") +
                       where,
        values);
    if (q == nullptr) {
        fail(QString());
        return out;
    }
    auto add = [&](int64_t athleteId, const QString& unit, int64_t trialId, int64_t recordedAt,
                   int decimals, double value) {
        if (excluded.count(trialId) != 0 ||
            std::binary_search(otherTypes.begin(), otherTypes.end(), trialId))
            return;
        out.push_back({athleteId, trialId, recordedAt, value, unit, decimals,
                       flagged.count(trialId) != 0, std::nullopt});
        if (const auto box = boxes.find(trialId); box != boxes.end())
            out.back().boxHeightM = box->second;
    };
    while (q->next()) {
        const int64_t athleteId = q->value(0).toLongLong();
        const QString unit = q->value(1).toString();
        if (!postgres) {
            add(athleteId, unit, q->value(2).toLongLong(), q->value(3).toLongLong(),
                q->value(4).toInt(), q->value(5).toDouble());
            continue;
        }
        const QByteArray text = q->value(2).toString().toLatin1();
        const char* p = text.constData();
        const char* const end = p + text.size();
        while (p < end) {
            int64_t trialId = 0, recordedAt = 0;
            int decimals = 0;
            double value = 0.0;
            const auto field = [&](auto& into) {
                const auto [next, ec] = std::from_chars(p, end, into);
                const bool ok = ec == std::errc() && (next == end || *next == ' ');
                p = next + (next == end ? 0 : 1);
                return ok;
            };
            if (!field(trialId) || !field(recordedAt) || !field(decimals) || !field(value)) {
                fail(QStringLiteral("the values of %1 cannot be read").arg(metric));
                return {};
            }
            add(athleteId, unit, trialId, recordedAt, decimals, value);
        }
    }
    const auto order = [](const MetricValue& a, const MetricValue& b) {
        return std::tie(a.athleteId, a.recordedAt, a.trialId) <
               std::tie(b.athleteId, b.recordedAt, b.trialId);
    };
    if (!std::is_sorted(out.begin(), out.end(), order))
        std::sort(out.begin(), out.end(), order);
    return out;
}

std::vector<TestType> AthleteStore::testTypesWithMetric(const std::optional<QString>& team,
                                                        const QString& metric)
{
    std::vector<TestType> out;
    clearError();
    if (!isOpen()) {
        notOpen();
        return out;
    }
    QString sql = QStringLiteral(
        "SELECT DISTINCT t.test_type FROM metrics m JOIN trials t ON t.id = m.trial_id WHERE "
        "m.name = ? AND m.repetition = 0 AND m.athlete_id IS NOT NULL");
    QVariantList values = {metric};
    if (team) {
        sql += QStringLiteral(" AND m.athlete_id IN (SELECT id FROM athletes WHERE team = ?)");
        values << *team;
    }
    Query q = connection_.run(sql, values);
    if (q == nullptr) {
        fail(QString());
        return out;
    }
    while (q->next())
        if (const auto type = testTypeFromName(q->value(0).toString().toStdString()))
            out.push_back(*type);
    std::sort(out.begin(), out.end());
    return out;
}

// --- shared

std::optional<QString> AthleteStore::sharedSetting(const QString& key)
{
    clearError();
    if (!isOpen()) {
        notOpen();
        return std::nullopt;
    }
    Query q =
        connection_.run(QStringLiteral("SELECT value FROM shared_settings WHERE key = ?"), {key});
    if (q == nullptr) {
        fail(QString());
        return std::nullopt;
    }
    std::optional<QString> value;
    if (q->next())
        value = q->value(0).toString();
    return value;
}

bool AthleteStore::setSharedSetting(const QString& key, const QString& value)
{
    clearError();
    if (!isOpen())
        return notOpen();
    WriteTransaction transaction(connection_);
    if (!transaction.ok())
        return fail(QString());
    Query q = connection_.run(
        QStringLiteral("INSERT INTO shared_settings (key, value) VALUES (?, ?) ON CONFLICT (key) "
                       "DO UPDATE SET value = EXCLUDED.value"),
        {key, value});
    if (q == nullptr || !transaction.commit()) {
        transaction.rollback();
        return fail(QStringLiteral("cannot keep the setting %1").arg(key));
    }
    return true;
}

std::vector<StationRecord> AthleteStore::stations()
{
    std::vector<StationRecord> out;
    clearError();
    if (!isOpen()) {
        notOpen();
        return out;
    }
    Query q = connection_.run(
        QStringLiteral("SELECT s.id, s.host, s.home, s.last_seen, (SELECT count(*) FROM trials t "
                       "WHERE t.station = s.id) FROM stations s ORDER BY s.host, s.id"));
    if (q == nullptr) {
        fail(QString());
        return out;
    }
    while (q->next())
        out.push_back({q->value(0).toString(), q->value(1).toString(), q->value(2).toString(),
                       q->value(3).toLongLong(), q->value(4).toInt()});
    return out;
}

// --- for the web view

QStringList AthleteStore::teams()
{
    QStringList out;
    clearError();
    if (!isOpen()) {
        notOpen();
        return out;
    }
    Query q = connection_.run(
        QStringLiteral("SELECT DISTINCT team FROM athletes WHERE team <> '' ORDER BY team"));
    if (q == nullptr) {
        fail(QString());
        return out;
    }
    while (q->next())
        out << q->value(0).toString();
    std::sort(out.begin(), out.end(), nameLess); // as people sort names, not by code point
    return out;
}
