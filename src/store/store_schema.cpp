#include "store/store_schema.h"

#include "store/store_text.h"

#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <vector>

namespace {

// Version 1, as the first program wrote it. "{id}" is the key column of the backend.
const std::vector<const char*> kVersion1 = {
    "CREATE TABLE store_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "CREATE TABLE athletes ("
    " id {id},"
    " uid TEXT NOT NULL UNIQUE,"
    " name TEXT NOT NULL,"
    " name_key TEXT NOT NULL,"
    " sex TEXT NOT NULL DEFAULT '',"
    " birth_year INTEGER,"
    " height_cm DOUBLE PRECISION,"
    " team TEXT NOT NULL DEFAULT '',"
    " external_id TEXT NOT NULL DEFAULT '',"
    " notes TEXT NOT NULL DEFAULT '')",
    "CREATE INDEX athletes_by_name ON athletes (name_key)",
    "CREATE INDEX athletes_by_team ON athletes (team, name_key)",
    "CREATE TABLE trials ("
    " id {id},"
    " uid TEXT NOT NULL UNIQUE,"
    " athlete_id BIGINT REFERENCES athletes (id),"
    " subject_name TEXT NOT NULL,"
    " subject_sex TEXT NOT NULL,"
    " kind TEXT NOT NULL,"
    " test_type TEXT NOT NULL,"
    " recorded_at BIGINT NOT NULL,"
    " file_path TEXT NOT NULL,"
    " content_hash TEXT NOT NULL UNIQUE,"
    " sample_count INTEGER NOT NULL,"
    " body_mass DOUBLE PRECISION NOT NULL,"
    " calibration_gain DOUBLE PRECISION NOT NULL,"
    " calibration_offset DOUBLE PRECISION NOT NULL,"
    " excluded INTEGER NOT NULL DEFAULT 0,"
    " exclude_reason TEXT NOT NULL DEFAULT '',"
    " notes TEXT NOT NULL DEFAULT '',"
    " analysis_version INTEGER NOT NULL,"
    " analysis_settings TEXT NOT NULL,"
    " station TEXT NOT NULL,"
    " indexed_at BIGINT NOT NULL)",
    "CREATE INDEX trials_by_athlete ON trials (athlete_id, recorded_at)",
    "CREATE INDEX trials_by_time ON trials (recorded_at)",
    // athlete_id and recorded_at repeat the trial's, so that one athlete's trend of one metric
    // is one range of one index.
    "CREATE TABLE metrics ("
    " trial_id BIGINT NOT NULL REFERENCES trials (id) ON DELETE CASCADE,"
    " athlete_id BIGINT,"
    " recorded_at BIGINT NOT NULL,"
    " repetition INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " value DOUBLE PRECISION NOT NULL,"
    " unit TEXT NOT NULL,"
    " decimals INTEGER NOT NULL,"
    " ordinal INTEGER NOT NULL," // the analysis's own order
    " PRIMARY KEY (trial_id, repetition, name))",
    "CREATE INDEX metrics_trend ON metrics (athlete_id, name, repetition, recorded_at)",
    "CREATE TABLE flags ("
    " trial_id BIGINT NOT NULL REFERENCES trials (id) ON DELETE CASCADE,"
    " code TEXT NOT NULL,"
    " reason TEXT NOT NULL)",
    "CREATE INDEX flags_by_trial ON flags (trial_id)",
};

// Version 2: the decisions apart from the cache, ids never used twice, the write lock, the
// stations and the shared settings.
const std::vector<const char*> kVersion2First = {
    "CREATE TABLE trial_decisions ("
    " content_hash TEXT PRIMARY KEY,"
    " athlete_uid TEXT," // assigned by the user; NULL: found by the name
    " test_type TEXT,"   // chosen by the user; NULL: the analysis's default
    " box_height_m DOUBLE PRECISION,"
    " excluded INTEGER NOT NULL DEFAULT 0,"
    " exclude_reason TEXT NOT NULL DEFAULT '',"
    " notes TEXT NOT NULL DEFAULT '',"
    " changed_at BIGINT NOT NULL)",
    "INSERT INTO trial_decisions (content_hash, excluded, exclude_reason, notes, changed_at) "
    "SELECT content_hash, excluded, exclude_reason, notes, indexed_at FROM trials "
    "WHERE excluded <> 0 OR notes <> ''",
};

// SQLite declares AUTOINCREMENT only when a table is made: both tables are made again (their
// rows keep their ids), and the decisions leave the trials.
const std::vector<const char*> kVersion2Sqlite = {
    "CREATE TABLE athletes_v2 ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " uid TEXT NOT NULL UNIQUE,"
    " name TEXT NOT NULL,"
    " name_key TEXT NOT NULL,"
    " search_key TEXT NOT NULL DEFAULT '',"
    " sex TEXT NOT NULL DEFAULT '',"
    " birth_year INTEGER,"
    " height_cm DOUBLE PRECISION,"
    " team TEXT NOT NULL DEFAULT '',"
    " external_id TEXT NOT NULL DEFAULT '',"
    " notes TEXT NOT NULL DEFAULT '')",
    "INSERT INTO athletes_v2 (id, uid, name, name_key, sex, birth_year, height_cm, team, "
    "external_id, notes) SELECT id, uid, name, name_key, sex, birth_year, height_cm, team, "
    "external_id, notes FROM athletes",
    "DROP TABLE athletes",
    "ALTER TABLE athletes_v2 RENAME TO athletes",
    "CREATE INDEX athletes_by_name ON athletes (name_key)",
    "CREATE INDEX athletes_by_team ON athletes (team, name_key)",
    "CREATE TABLE trials_v2 ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " uid TEXT NOT NULL UNIQUE,"
    " athlete_id BIGINT REFERENCES athletes (id),"
    " subject_name TEXT NOT NULL,"
    " subject_sex TEXT NOT NULL,"
    " kind TEXT NOT NULL,"
    " test_type TEXT NOT NULL,"
    " recorded_at BIGINT NOT NULL,"
    " file_path TEXT NOT NULL,"
    " content_hash TEXT NOT NULL UNIQUE,"
    " sample_count INTEGER NOT NULL,"
    " body_mass DOUBLE PRECISION NOT NULL,"
    " calibration_gain DOUBLE PRECISION NOT NULL,"
    " calibration_offset DOUBLE PRECISION NOT NULL,"
    " analysis_version INTEGER NOT NULL,"
    " analysis_settings TEXT NOT NULL,"
    " station TEXT NOT NULL,"
    " indexed_at BIGINT NOT NULL)",
    "INSERT INTO trials_v2 (id, uid, athlete_id, subject_name, subject_sex, kind, test_type, "
    "recorded_at, file_path, content_hash, sample_count, body_mass, calibration_gain, "
    "calibration_offset, analysis_version, analysis_settings, station, indexed_at) "
    "SELECT id, uid, athlete_id, subject_name, subject_sex, kind, test_type, recorded_at, "
    "file_path, content_hash, sample_count, body_mass, calibration_gain, calibration_offset, "
    "analysis_version, analysis_settings, station, indexed_at FROM trials",
    "DROP TABLE trials",
    "ALTER TABLE trials_v2 RENAME TO trials",
    "CREATE INDEX trials_by_athlete ON trials (athlete_id, recorded_at)",
    "CREATE INDEX trials_by_time ON trials (recorded_at)",
};

// PostgreSQL's identity columns never hand out a number twice already.
const std::vector<const char*> kVersion2Postgres = {
    "ALTER TABLE athletes ADD COLUMN search_key TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE trials DROP COLUMN excluded, DROP COLUMN exclude_reason, DROP COLUMN notes",
};

const std::vector<const char*> kVersion2Last = {
    "CREATE INDEX trials_by_station ON trials (station)",
    "CREATE TABLE athlete_aliases ("
    " athlete_id BIGINT NOT NULL REFERENCES athletes (id) ON DELETE CASCADE,"
    " name TEXT NOT NULL,"
    " name_key TEXT NOT NULL,"
    " PRIMARY KEY (name_key, athlete_id))",
    "CREATE INDEX aliases_by_athlete ON athlete_aliases (athlete_id)",
    "CREATE TABLE athlete_merges (gone_uid TEXT PRIMARY KEY, kept_uid TEXT NOT NULL)",
    "CREATE TABLE stations ("
    " id TEXT PRIMARY KEY,"
    " host TEXT NOT NULL,"
    " home TEXT NOT NULL,"
    " last_seen BIGINT NOT NULL)",
    "CREATE TABLE shared_settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "CREATE TABLE store_lock (id INTEGER PRIMARY KEY)",
    "INSERT INTO store_lock (id) VALUES (1)",
};

// Version 3: the web view's logins and their sessions (store/web_accounts.h), the only tables
// the web server writes. IF NOT EXISTS: a test build of the web view made them before they were
// part of the schema.
const std::vector<const char*> kVersion3 = {
    "CREATE TABLE IF NOT EXISTS web_users ("
    " id {id},"
    " name TEXT NOT NULL UNIQUE,"
    " role TEXT NOT NULL,"
    " athlete_id BIGINT,"
    " password_hash TEXT NOT NULL,"
    " created_at BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS web_sessions ("
    " token_hash TEXT PRIMARY KEY,"
    " user_id BIGINT NOT NULL REFERENCES web_users (id) ON DELETE CASCADE,"
    " created_at BIGINT NOT NULL,"
    " last_seen_at BIGINT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS web_sessions_by_user ON web_sessions (user_id)",
};

// Version 4: a team's status reads one metric of every athlete from this index alone, without
// a lookup in the table for each value.
const std::vector<const char*> kVersion4 = {
    "CREATE INDEX metrics_team ON metrics (name, repetition, athlete_id, recorded_at, trial_id, "
    "value, unit, decimals)",
};

// Version 5: which login added a station, so that on a club's server a station removes only its
// own trials; there, too, the web view's logins in a schema of their own that only the web
// view's role reads, and rules on the rows that keep one laptop from erasing the club's history.
const std::vector<const char*> kVersion5 = {
    "ALTER TABLE stations ADD COLUMN login TEXT NOT NULL DEFAULT ''",
};

// The rows a station's login may remove: its own stations' trials, and those of no station
// known (an older version's).
#define TENSA42_OWN_TRIAL                                                                          \
    "(station IN (SELECT id FROM stations WHERE login = current_user) OR station NOT IN "          \
    "(SELECT id FROM stations))"

const std::vector<const char*> kVersion5Postgres = {
    "CREATE SCHEMA IF NOT EXISTS tensa42_web",
    "CREATE TABLE tensa42_web.web_users ("
    " id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,"
    " name TEXT NOT NULL UNIQUE,"
    " role TEXT NOT NULL,"
    " athlete_id BIGINT,"
    " password_hash TEXT NOT NULL,"
    " created_at BIGINT NOT NULL)",
    "INSERT INTO tensa42_web.web_users (id, name, role, athlete_id, password_hash, created_at) "
    "SELECT id, name, role, athlete_id, password_hash, created_at FROM web_users",
    "SELECT setval(pg_get_serial_sequence('tensa42_web.web_users', 'id'), COALESCE((SELECT "
    "max(id) FROM tensa42_web.web_users), 0) + 1, false)",
    "CREATE TABLE tensa42_web.web_sessions ("
    " token_hash TEXT PRIMARY KEY,"
    " user_id BIGINT NOT NULL REFERENCES tensa42_web.web_users (id) ON DELETE CASCADE,"
    " created_at BIGINT NOT NULL,"
    " last_seen_at BIGINT NOT NULL)",
    "INSERT INTO tensa42_web.web_sessions (token_hash, user_id, created_at, last_seen_at) SELECT "
    "token_hash, user_id, created_at, last_seen_at FROM web_sessions",
    "CREATE INDEX web_sessions_by_user ON tensa42_web.web_sessions (user_id)",
    "DROP TABLE web_sessions",
    "DROP TABLE web_users",
    "REVOKE ALL ON ALL TABLES IN SCHEMA tensa42_web FROM PUBLIC",
    // A station's login may read and add everywhere, and change what a club shares, but remove
    // only what its own stations added; decisions and merges are never removed by anyone.
    "ALTER TABLE trials ENABLE ROW LEVEL SECURITY",
    "DROP POLICY IF EXISTS trials_read ON trials",
    "CREATE POLICY trials_read ON trials FOR SELECT USING (true)",
    "DROP POLICY IF EXISTS trials_add ON trials",
    "CREATE POLICY trials_add ON trials FOR INSERT WITH CHECK (station IN (SELECT id FROM "
    "stations WHERE login = current_user))",
    "DROP POLICY IF EXISTS trials_change ON trials",
    "CREATE POLICY trials_change ON trials FOR UPDATE USING (true) WITH CHECK (true)",
    "DROP POLICY IF EXISTS trials_remove ON trials",
    "CREATE POLICY trials_remove ON trials FOR DELETE USING " TENSA42_OWN_TRIAL,
    "ALTER TABLE metrics ENABLE ROW LEVEL SECURITY",
    "DROP POLICY IF EXISTS metrics_read ON metrics",
    "CREATE POLICY metrics_read ON metrics FOR SELECT USING (true)",
    "DROP POLICY IF EXISTS metrics_add ON metrics",
    "CREATE POLICY metrics_add ON metrics FOR INSERT WITH CHECK (true)",
    "DROP POLICY IF EXISTS metrics_change ON metrics",
    "CREATE POLICY metrics_change ON metrics FOR UPDATE USING (true) WITH CHECK (true)",
    "DROP POLICY IF EXISTS metrics_remove ON metrics",
    "CREATE POLICY metrics_remove ON metrics FOR DELETE USING (trial_id IN (SELECT id FROM "
    "trials WHERE " TENSA42_OWN_TRIAL "))",
    "ALTER TABLE flags ENABLE ROW LEVEL SECURITY",
    "DROP POLICY IF EXISTS flags_read ON flags",
    "CREATE POLICY flags_read ON flags FOR SELECT USING (true)",
    "DROP POLICY IF EXISTS flags_add ON flags",
    "CREATE POLICY flags_add ON flags FOR INSERT WITH CHECK (true)",
    "DROP POLICY IF EXISTS flags_change ON flags",
    "CREATE POLICY flags_change ON flags FOR UPDATE USING (true) WITH CHECK (true)",
    "DROP POLICY IF EXISTS flags_remove ON flags",
    "CREATE POLICY flags_remove ON flags FOR DELETE USING (trial_id IN (SELECT id FROM trials "
    "WHERE " TENSA42_OWN_TRIAL "))",
    "ALTER TABLE trial_decisions ENABLE ROW LEVEL SECURITY",
    "DROP POLICY IF EXISTS decisions_read ON trial_decisions",
    "CREATE POLICY decisions_read ON trial_decisions FOR SELECT USING (true)",
    "DROP POLICY IF EXISTS decisions_add ON trial_decisions",
    "CREATE POLICY decisions_add ON trial_decisions FOR INSERT WITH CHECK (true)",
    "DROP POLICY IF EXISTS decisions_change ON trial_decisions",
    "CREATE POLICY decisions_change ON trial_decisions FOR UPDATE USING (true) WITH CHECK (true)",
    "ALTER TABLE athlete_merges ENABLE ROW LEVEL SECURITY",
    "DROP POLICY IF EXISTS merges_read ON athlete_merges",
    "CREATE POLICY merges_read ON athlete_merges FOR SELECT USING (true)",
    "DROP POLICY IF EXISTS merges_add ON athlete_merges",
    "CREATE POLICY merges_add ON athlete_merges FOR INSERT WITH CHECK (true)",
    "DROP POLICY IF EXISTS merges_change ON athlete_merges",
    "CREATE POLICY merges_change ON athlete_merges FOR UPDATE USING (true) WITH CHECK (true)",
    "ALTER TABLE shared_settings ENABLE ROW LEVEL SECURITY",
    "DROP POLICY IF EXISTS shared_read ON shared_settings",
    "CREATE POLICY shared_read ON shared_settings FOR SELECT USING (true)",
    "DROP POLICY IF EXISTS shared_add ON shared_settings",
    "CREATE POLICY shared_add ON shared_settings FOR INSERT WITH CHECK (true)",
    "DROP POLICY IF EXISTS shared_change ON shared_settings",
    "CREATE POLICY shared_change ON shared_settings FOR UPDATE USING (true) WITH CHECK (true)",
    "ALTER TABLE store_meta ENABLE ROW LEVEL SECURITY",
    "DROP POLICY IF EXISTS meta_read ON store_meta",
    "CREATE POLICY meta_read ON store_meta FOR SELECT USING (true)",
    "ALTER TABLE stations ENABLE ROW LEVEL SECURITY",
    "DROP POLICY IF EXISTS stations_read ON stations",
    "CREATE POLICY stations_read ON stations FOR SELECT USING (true)",
    "DROP POLICY IF EXISTS stations_add ON stations",
    "CREATE POLICY stations_add ON stations FOR INSERT WITH CHECK (login = current_user)",
    "DROP POLICY IF EXISTS stations_change ON stations",
    "CREATE POLICY stations_change ON stations FOR UPDATE USING (login = current_user OR login = "
    "'') WITH CHECK (login = current_user)",
    // A trial stays its station's: only the tables' owner gives it to another.
    "CREATE OR REPLACE FUNCTION trials_keep_station() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
    "IF "
    "NEW.station IS DISTINCT FROM OLD.station AND OLD.station IN (SELECT id FROM stations WHERE "
    "login <> current_user) AND NOT pg_has_role(current_user, (SELECT relowner FROM pg_class "
    "WHERE oid = TG_RELID), 'MEMBER') THEN RAISE EXCEPTION 'permission denied for table trials: "
    "trial % was added by another station', OLD.id USING ERRCODE = '42501'; END IF; RETURN NEW; "
    "END $$",
    "DROP TRIGGER IF EXISTS trials_keep_station ON trials",
    "CREATE TRIGGER trials_keep_station BEFORE UPDATE OF station ON trials FOR EACH ROW EXECUTE "
    "FUNCTION trials_keep_station()",
};

#undef TENSA42_OWN_TRIAL

// Version 6: a trial's sample rate and plates, and the mapping another plate's export was read
// with (empty for the program's own recordings, 1000 Hz on one plate).
const std::vector<const char*> kVersion6 = {
    "ALTER TABLE trials ADD COLUMN rate_hz DOUBLE PRECISION NOT NULL DEFAULT 1000",
    "ALTER TABLE trials ADD COLUMN plates INTEGER NOT NULL DEFAULT 1",
    "ALTER TABLE trials ADD COLUMN source TEXT NOT NULL DEFAULT ''",
};

// Version 7: where a merged athlete's id went. A web login names an athlete by id, and on a
// club's server a station that merges may not change the logins: they follow this record.
const std::vector<const char*> kVersion7 = {
    "ALTER TABLE athlete_merges ADD COLUMN gone_id BIGINT",
    "CREATE INDEX merges_by_gone_id ON athlete_merges (gone_id)",
};

bool runAll(StoreConnection& c, const std::vector<const char*>& statements)
{
    for (const char* statement : statements) {
        QString sql = QString::fromLatin1(statement);
        sql.replace(QStringLiteral("{id}"),
                    c.isPostgres()
                        ? QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                        : QStringLiteral("INTEGER PRIMARY KEY"));
        if (!c.exec(sql))
            return false;
    }
    return true;
}

// Names as version 2 cleans and keys them (a control character no longer joins two names).
bool rekeyAthletes(StoreConnection& c)
{
    Query q = c.run(QStringLiteral("SELECT id, name FROM athletes"));
    if (q == nullptr)
        return false;
    std::vector<std::pair<qlonglong, QString>> all;
    while (q->next())
        all.emplace_back(q->value(0).toLongLong(), q->value(1).toString());
    for (const auto& [id, name] : all) {
        QString clean = cleanName(name);
        if (clean.isEmpty())
            clean = QStringLiteral("?");
        Query u = c.run(QStringLiteral("UPDATE athletes SET name = ?, name_key = ?, "
                                       "search_key = ? WHERE id = ?"),
                        {clean, nameKey(clean), searchKey(clean), id});
        if (u == nullptr)
            return false;
    }
    return true;
}

// The search keys of this program's rules (store_text.h). Every change of those rules needs a
// schema step that calls this, or the database's search and the program's disagree.
bool rekeySearch(StoreConnection& c)
{
    Query q = c.run(QStringLiteral("SELECT id, name, search_key FROM athletes"));
    if (q == nullptr)
        return false;
    std::vector<std::pair<qlonglong, QString>> stale;
    while (q->next()) {
        const QString key = searchKey(q->value(1).toString());
        if (key != q->value(2).toString())
            stale.emplace_back(q->value(0).toLongLong(), key);
    }
    q.finish();
    for (const auto& [id, key] : stale)
        if (!c.run(QStringLiteral("UPDATE athletes SET search_key = ? WHERE id = ?"), {key, id}))
            return false;
    return true;
}

bool upgradeTo(StoreConnection& c, int next)
{
    switch (next) {
    case 1:
        return runAll(c, kVersion1);
    case 2:
        return runAll(c, kVersion2First) &&
               runAll(c, c.isPostgres() ? kVersion2Postgres : kVersion2Sqlite) &&
               runAll(c, kVersion2Last) && rekeyAthletes(c);
    case 3:
        return runAll(c, kVersion3);
    case 4:
        return runAll(c, kVersion4);
    case 5:
        return runAll(c, kVersion5) && (!c.isPostgres() || runAll(c, kVersion5Postgres));
    case 6:
        return runAll(c, kVersion6);
    case 7:
        return runAll(c, kVersion7);
    case 8:
        return rekeySearch(c);
    default:
        return false; // a step this program does not know is never taken for another
    }
}

// Which of the tables that tell a database apart it has. One statement, so one snapshot: read
// apart, another program's schema could be committed between the two answers.
bool presentTables(StoreConnection& c, QSet<QString>& present)
{
    Query q = c.run(
        c.isPostgres()
            ? QStringLiteral("SELECT tablename FROM pg_catalog.pg_tables WHERE schemaname = "
                             "current_schema() AND tablename IN ('store_meta', 'athletes', "
                             "'trials')")
            : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name IN "
                             "('store_meta', 'athletes', 'trials')"));
    if (q == nullptr)
        return false;
    while (q->next())
        present.insert(q->value(0).toString());
    return true;
}

} // namespace

bool readSchemaVersion(StoreConnection& c, int& version, QString& error)
{
    version = 0;
    QSet<QString> present;
    if (!presentTables(c, present)) {
        error = c.reason();
        return false;
    }
    const bool meta = present.contains(QStringLiteral("store_meta"));
    if (meta) {
        Query q =
            c.run(QStringLiteral("SELECT value FROM store_meta WHERE key = 'schema_version'"));
        if (q == nullptr) {
            error = c.reason();
            return false;
        }
        const bool found = q->next();
        if (found)
            version = q->value(0).toInt();
        if (!found || version < 1) {
            error = QStringLiteral("its schema version cannot be read");
            return false;
        }
        return true;
    }
    const bool foreign =
        present.contains(QStringLiteral("athletes")) || present.contains(QStringLiteral("trials"));
    if (foreign) {
        error = QStringLiteral("it holds tables of another program");
        return false;
    }
    return true;
}

bool migrateSchema(StoreConnection& c, int& version, QString& error, int upTo)
{
    while (version < std::min(upTo, kStoreSchemaVersion)) {
        // The table to lock is the newest one the database has: a role that may not write it
        // cannot hold up an update.
        const QString lockTable = version == 0   ? QString()
                                  : version == 1 ? QStringLiteral("store_meta")
                                                 : QStringLiteral("store_lock");
        WriteTransaction transaction(c, lockTable);
        if (!transaction.ok()) {
            error = QStringLiteral("cannot start the schema update: ") + c.reason();
            return false;
        }
        // Read again under the lock: another program may have updated it meanwhile.
        int current = 0;
        QString ignored;
        if (!readSchemaVersion(c, current, ignored)) {
            error = ignored;
            return false;
        }
        if (current > version) {
            transaction.rollback();
            version = current;
            continue;
        }
        const int next = version + 1;
        bool ok = upgradeTo(c, next);
        if (ok)
            ok = static_cast<bool>(
                c.run(next == 1 ? QStringLiteral("INSERT INTO store_meta (key, value) VALUES "
                                                 "('schema_version', ?)")
                                : QStringLiteral("UPDATE store_meta SET value = ? WHERE key = "
                                                 "'schema_version'"),
                      {QString::number(next)}));
        if (!ok || !transaction.commit()) {
            error = QStringLiteral("the schema update to version %1 failed: %2")
                        .arg(next)
                        .arg(c.reason());
            return false;
        }
        version = next;
    }
    return true;
}
