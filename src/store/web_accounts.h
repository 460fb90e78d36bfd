#pragma once

// The web view's own tables in the athlete database: its users (name, role, the athlete an
// athlete's login belongs to, a password hash) and their sessions (a hash of the cookie's
// token). The web server writes nothing else; "tensa42-cli db user" fills the users. The tables
// come with the schema (store_schema.h, version 3); the connection is the store's, with its
// bounded waits and its words for failures.
//
// Hashing happens above this layer: the table only ever sees hashes. One object per thread.

#include "store/database_location.h"
#include "store/store_connection.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

enum class WebRole
{
    Admin,
    Coach,
    Athlete
};

// "admin", "coach", "athlete"; nullopt for anything else.
std::optional<WebRole> webRoleFromName(const QString& name);
QString webRoleName(WebRole role);

struct WebUser
{
    int64_t id = 0;
    QString name;
    WebRole role = WebRole::Coach;
    std::optional<int64_t> athleteId; // an athlete's login: whose pages
    QString passwordHash;             // libsodium's encoded string
    int64_t createdAt = 0;
};

// A session with its user, as a request finds it.
struct WebSessionUser
{
    WebUser user;
    int64_t createdAt = 0;
    int64_t lastSeenAt = 0;
};

// A user name the accounts take: 1 to 64 of letters, digits and . _ @ -.
bool isValidWebUserName(const QString& name);

// How the accounts are opened.
enum class AccountsUse
{
    List,  // users() only: read-only, works on a read-only database
    Serve, // the web server: sessions are written; the schema must be this program's
    Change // tensa42-cli db user: an older schema is updated first, as by every command that
           // changes the database
};

class WebAccounts
{
  public:
    WebAccounts();
    ~WebAccounts();
    WebAccounts(const WebAccounts&) = delete;
    WebAccounts& operator=(const WebAccounts&) = delete;

    // Connects with the location's bounded waits; never creates a database. False with error()
    // naming the database and the reason.
    [[nodiscard]] bool open(const DatabaseLocation& location, AccountsUse use = AccountsUse::Serve);
    void close();
    bool isOpen() const;
    // The last failure, e.g. "database /x/tensa42.db: disk I/O error"; empty after a success.
    const QString& error() const { return error_; }

    // --- users; an unknown name is nullopt with error() empty
    std::optional<WebUser> user(const QString& name);
    std::vector<WebUser> users();
    // False with error() when the name is taken or the database fails.
    [[nodiscard]] bool addUser(const WebUser& user);
    // Removes the user and every session of theirs; false when there is no such user.
    [[nodiscard]] bool removeUser(const QString& name);
    // A new password ends every session of the user.
    [[nodiscard]] bool setPasswordHash(const QString& name, const QString& hash);

    // --- sessions, by the hash of their token
    [[nodiscard]] bool createSession(const QString& tokenHash, int64_t userId, int64_t now);
    // The session and its user; nullopt when there is none (error() empty) or on failure.
    std::optional<WebSessionUser> session(const QString& tokenHash);
    [[nodiscard]] bool touchSession(const QString& tokenHash, int64_t now);
    [[nodiscard]] bool removeSession(const QString& tokenHash);
    // Removes the sessions last seen before cutoff; their count, or -1 on failure.
    int removeSessionsIdleSince(int64_t cutoff);

  private:
    // On a server: the rights the use needs that the role lacks, as one sentence; empty when it
    // has them all.
    QString missingRights(AccountsUse use);
    bool fail(const QString& what);
    bool ready();
    // One statement with bound values; nullptr with error() (the caller finishes the query).
    Query run(const QString& sql, const QVariantList& values, const QString& what);

    StoreConnection connection_;
    QString error_;
};
