#include "store/web_accounts.h"

#include "store/store_schema.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

QVariant optionalId(const std::optional<int64_t>& v)
{
    return v ? QVariant(static_cast<qlonglong>(*v)) : QVariant(QMetaType(QMetaType::LongLong));
}

} // namespace

std::optional<WebRole> webRoleFromName(const QString& name)
{
    if (name == QLatin1String("admin"))
        return WebRole::Admin;
    if (name == QLatin1String("coach"))
        return WebRole::Coach;
    if (name == QLatin1String("athlete"))
        return WebRole::Athlete;
    return std::nullopt;
}

QString webRoleName(WebRole role)
{
    switch (role) {
    case WebRole::Admin:
        return QStringLiteral("admin");
    case WebRole::Coach:
        return QStringLiteral("coach");
    case WebRole::Athlete:
        return QStringLiteral("athlete");
    }
    return {};
}

bool isValidWebUserName(const QString& name)
{
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                        (u >= '0' && u <= '9') || u == '.' || u == '_' || u == '@' || u == '-';
        if (!ok)
            return false;
    }
    return true;
}

WebAccounts::WebAccounts() = default;

WebAccounts::~WebAccounts()
{
    close();
}

bool WebAccounts::isOpen() const
{
    return connection_.isOpen();
}

void WebAccounts::close()
{
    connection_.close();
}

bool WebAccounts::fail(const QString& what)
{
    error_ = connection_.message(what);
    connection_.clearProblem();
    return false;
}

bool WebAccounts::ready()
{
    error_.clear();
    if (connection_.isOpen())
        return true;
    error_ = QStringLiteral("the web view's accounts are not open");
    return false;
}

Query WebAccounts::run(const QString& sql, const QVariantList& values, const QString& what)
{
    Query q = connection_.run(sql, values);
    if (q == nullptr)
        fail(what);
    return q;
}

bool WebAccounts::open(const DatabaseLocation& location, AccountsUse use)
{
    close();
    error_.clear();
    const auto mode =
        use == AccountsUse::List ? StoreConnection::Mode::Read : StoreConnection::Mode::Write;
    if (!connection_.open(location, mode))
        return fail(QString());
    int version = 0;
    QString why;
    bool ok = readSchemaVersion(connection_, version, why);
    if (ok && version > kStoreSchemaVersion) {
        why = QStringLiteral("it was made by a newer version of tensa42 (schema %1; this program "
                             "knows up to %2)")
                  .arg(version)
                  .arg(kStoreSchemaVersion);
        ok = false;
    } else if (ok && version == 0) {
        why = QStringLiteral("it holds no athlete database yet");
        ok = false;
    } else if (ok && version < kStoreSchemaVersion) {
        if (use == AccountsUse::Change)
            ok = migrateSchema(connection_, version, why);
        else {
            why = QStringLiteral("its schema is version %1, older than this program's %2; update "
                                 "it once with 'tensa42-cli db upgrade'")
                      .arg(version)
                      .arg(kStoreSchemaVersion);
            ok = false;
        }
    }
    if (ok && connection_.isPostgres()) {
        why = missingRights(use);
        ok = why.isEmpty() && !connection_.failed();
    }
    // SQLite leaves the keys unchecked unless asked: a user's sessions go with the user.
    if (ok && !connection_.isPostgres() && use != AccountsUse::List)
        ok = connection_.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    if (!ok) {
        fail(connection_.problem() == SqlProblem::None ? why : QString());
        close();
        return false;
    }
    return true;
}

QString WebAccounts::missingRights(AccountsUse use)
{
    struct Need
    {
        const char* table;
        const char* rights;
    };
    std::vector<Need> needs;
    switch (use) {
    // A login's athlete is found through the athletes and their merges.
    case AccountsUse::List:
        needs = {{"web_users", "SELECT"}, {"athletes", "SELECT"}, {"athlete_merges", "SELECT"}};
        break;
    case AccountsUse::Change:
        needs = {{"web_users", "SELECT,INSERT,UPDATE,DELETE"},
                 {"web_sessions", "SELECT,DELETE"},
                 {"athletes", "SELECT"},
                 {"athlete_merges", "SELECT"}};
        break;
    case AccountsUse::Serve:
        // The sessions it keeps, and what its pages read.
        needs = {{"web_users", "SELECT"}, {"web_sessions", "SELECT,INSERT,UPDATE,DELETE"}};
        for (const char* table :
             {"athletes", "trials", "metrics", "flags", "trial_decisions", "athlete_aliases",
              "athlete_merges", "stations", "shared_settings", "store_meta"})
            needs.push_back({table, "SELECT"});
        break;
    }
    QStringList missing;
    for (const Need& n : needs) {
        QStringList lacks;
        for (const QString& right : QString::fromLatin1(n.rights).split(QLatin1Char(','))) {
            Query q = connection_.run(QStringLiteral("SELECT COALESCE(has_table_privilege("
                                                     "to_regclass(?), ?), false)"),
                                      {QString::fromLatin1(n.table), right});
            if (q == nullptr)
                return connection_.reason();
            if (q->next() && !q->value(0).toBool())
                lacks << right;
        }
        if (lacks.isEmpty())
            continue;
        const QString listed = lacks.size() == 1 ? lacks.front()
                                                 : lacks.mid(0, lacks.size() - 1).join(u", ") +
                                                       QStringLiteral(" and ") + lacks.back();
        missing << QStringLiteral("%1 on %2").arg(listed, QLatin1String(n.table));
    }
    if (missing.isEmpty())
        return {};
    return QStringLiteral("permission denied: the role %1 needs %2; the web view's logins are "
                          "kept for the web view's role (scripts/pg-club-roles.sh --web)")
        .arg(connection_.role(), missing.join(QStringLiteral(", ")));
}

namespace {

// An athlete's login names the athlete by id. When that athlete was merged into another, the
// merge's record leads to the one kept: on a club's server a station that merges may not change
// the logins. Ids are never used again, so the record is asked only for an athlete who is gone.
constexpr const char* kUserColumns =
    "u.id, u.name, u.role, COALESCE((SELECT a.id FROM athlete_merges m JOIN athletes a ON a.uid "
    "= m.kept_uid WHERE m.gone_id = u.athlete_id AND NOT EXISTS (SELECT 1 FROM athletes g WHERE "
    "g.id = u.athlete_id)), u.athlete_id), u.password_hash, u.created_at";

WebUser userFrom(const QSqlQuery& q, int first)
{
    WebUser u;
    u.id = q.value(first).toLongLong();
    u.name = q.value(first + 1).toString();
    u.role = webRoleFromName(q.value(first + 2).toString()).value_or(WebRole::Athlete);
    if (!q.value(first + 3).isNull())
        u.athleteId = q.value(first + 3).toLongLong();
    u.passwordHash = q.value(first + 4).toString();
    u.createdAt = q.value(first + 5).toLongLong();
    return u;
}

} // namespace

std::optional<WebUser> WebAccounts::user(const QString& name)
{
    if (!ready())
        return std::nullopt;
    Query q = run(QStringLiteral("SELECT %1 FROM web_users u WHERE u.name = ?")
                      .arg(QLatin1String(kUserColumns)),
                  {name}, QStringLiteral("cannot read the web view's users"));
    if (q == nullptr)
        return std::nullopt;
    std::optional<WebUser> found;
    if (q->next())
        found = userFrom(*q, 0);
    return found;
}

std::vector<WebUser> WebAccounts::users()
{
    std::vector<WebUser> list;
    if (!ready())
        return list;
    Query q = run(QStringLiteral("SELECT %1 FROM web_users u ORDER BY u.name")
                      .arg(QLatin1String(kUserColumns)),
                  {}, QStringLiteral("cannot read the web view's users"));
    if (q == nullptr)
        return list;
    while (q->next())
        list.push_back(userFrom(*q, 0));
    return list;
}

bool WebAccounts::addUser(const WebUser& user)
{
    if (!ready())
        return false;
    if (!isValidWebUserName(user.name)) {
        error_ = QStringLiteral("'%1' is no valid user name").arg(user.name);
        return false;
    }
    const auto existing = this->user(user.name);
    if (!error_.isEmpty())
        return false;
    if (existing) {
        error_ = QStringLiteral("there is a user '%1' already").arg(user.name);
        return false;
    }
    Query q = run(QStringLiteral("INSERT INTO web_users (name, role, athlete_id, "
                                 "password_hash, created_at) VALUES (?, ?, ?, ?, ?)"),
                  {user.name, webRoleName(user.role), optionalId(user.athleteId), user.passwordHash,
                   static_cast<qlonglong>(user.createdAt)},
                  QStringLiteral("cannot add the user"));
    if (q == nullptr)
        return false;
    return true;
}

bool WebAccounts::removeUser(const QString& name)
{
    if (!ready())
        return false;
    // Sessions go with their user (the key's ON DELETE CASCADE).
    Query q = run(QStringLiteral("DELETE FROM web_users WHERE name = ?"), {name},
                  QStringLiteral("cannot remove the user"));
    if (q == nullptr)
        return false;
    const int removed = q->numRowsAffected();
    if (removed == 0) {
        error_ = QStringLiteral("there is no user '%1'").arg(name);
        return false;
    }
    return true;
}

bool WebAccounts::setPasswordHash(const QString& name, const QString& hash)
{
    if (!ready())
        return false;
    // The new password and the end of the old sessions together, or neither.
    WriteTransaction transaction(connection_, QStringLiteral("web_users"));
    if (!transaction.ok())
        return fail(QStringLiteral("cannot change the password"));
    {
        Query q = run(QStringLiteral("UPDATE web_users SET password_hash = ? WHERE name = ?"),
                      {hash, name}, QStringLiteral("cannot change the password"));
        if (q == nullptr)
            return false;
        if (q->numRowsAffected() <= 0) {
            error_ = QStringLiteral("there is no user '%1'").arg(name);
            return false;
        }
    }
    if (!run(QStringLiteral("DELETE FROM web_sessions WHERE user_id IN "
                            "(SELECT id FROM web_users WHERE name = ?)"),
             {name}, QStringLiteral("cannot end the user's sessions")))
        return false;
    if (!transaction.commit())
        return fail(QStringLiteral("cannot change the password"));
    return true;
}

bool WebAccounts::createSession(const QString& tokenHash, int64_t userId, int64_t now)
{
    if (!ready())
        return false;
    Query q = run(QStringLiteral("INSERT INTO web_sessions (token_hash, user_id, "
                                 "created_at, last_seen_at) VALUES (?, ?, ?, ?)"),
                  {tokenHash, static_cast<qlonglong>(userId), static_cast<qlonglong>(now),
                   static_cast<qlonglong>(now)},
                  QStringLiteral("cannot start the session"));
    if (q == nullptr)
        return false;
    return true;
}

std::optional<WebSessionUser> WebAccounts::session(const QString& tokenHash)
{
    if (!ready())
        return std::nullopt;
    Query q = run(QStringLiteral("SELECT s.created_at, s.last_seen_at, %1 FROM web_sessions s "
                                 "JOIN web_users u ON u.id = s.user_id WHERE s.token_hash = ?")
                      .arg(QLatin1String(kUserColumns)),
                  {tokenHash}, QStringLiteral("cannot read the session"));
    if (q == nullptr)
        return std::nullopt;
    std::optional<WebSessionUser> found;
    if (q->next()) {
        found.emplace();
        found->createdAt = q->value(0).toLongLong();
        found->lastSeenAt = q->value(1).toLongLong();
        found->user = userFrom(*q, 2);
    }
    return found;
}

bool WebAccounts::touchSession(const QString& tokenHash, int64_t now)
{
    if (!ready())
        return false;
    Query q =
        run(QStringLiteral("UPDATE web_sessions SET last_seen_at = ? WHERE "
                           "token_hash = ?"),
            {static_cast<qlonglong>(now), tokenHash}, QStringLiteral("cannot keep the session"));
    if (q == nullptr)
        return false;
    return true;
}

bool WebAccounts::removeSession(const QString& tokenHash)
{
    if (!ready())
        return false;
    Query q = run(QStringLiteral("DELETE FROM web_sessions WHERE token_hash = ?"), {tokenHash},
                  QStringLiteral("cannot end the session"));
    if (q == nullptr)
        return false;
    return true;
}

int WebAccounts::removeSessionsIdleSince(int64_t cutoff)
{
    if (!ready())
        return -1;
    Query q = run(QStringLiteral("DELETE FROM web_sessions WHERE last_seen_at < ?"),
                  {static_cast<qlonglong>(cutoff)}, QStringLiteral("cannot end the idle sessions"));
    if (q == nullptr)
        return -1;
    const int removed = q->numRowsAffected();
    return removed;
}
