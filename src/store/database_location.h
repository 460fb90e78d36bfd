#pragma once

// Where the athlete database is: an SQLite file, or a PostgreSQL server named by a connection
// URL ("postgresql://user@host[:port]/db", "?host=/socket/folder" for a Unix socket). Passwords
// come from ~/.pgpass or PGPASSWORD, never from the URL: it is kept in settings and shown.
// Every wait for a server is bounded; the URL's parameters of the same names change the bounds.

#include <QString>

inline constexpr const char* kDatabaseFileName = "tensa42.db";
inline constexpr const char* kDatabaseVariable = "TENSA42_DATABASE";

struct DatabaseLocation
{
    enum class Backend
    {
        Sqlite,
        Postgres
    };
    Backend backend = Backend::Sqlite;
    QString sqlitePath; // absolute

    QString host; // a name, an address or a socket folder; empty: libpq's default
    int port = 0; // 0: default
    QString user;
    QString database;
    QString sslMode;

    // Bounded waits, in seconds. lockTimeout also bounds an SQLite writer's wait for another.
    int connectTimeout = 10;     // connect_timeout: reaching the server and logging in
    int statementTimeout = 60;   // statement_timeout: one statement
    int lockTimeout = 30;        // lock_timeout: waiting for another station's write
    int idleTimeout = 120;       // idle_in_transaction_session_timeout: a writer gone quiet
    int keepalivesIdle = 30;     // keepalives_idle, keepalives_interval, keepalives_count: a
    int keepalivesInterval = 10; // server or network gone silent is noticed after
    int keepalivesCount = 3;     // idle + interval × count seconds

    // What messages call it: the file's path, or the URL as given (it holds no password).
    QString text;
};

// A location from "--database" text: a PostgreSQL URL, or else an SQLite file's path. False, with
// error set, for a URL that cannot be used (a password in it, an unknown parameter, no database).
// Whether a file is there is the opener's question.
bool parseDatabaseLocation(const QString& text, DatabaseLocation& location, QString& error);

// The default database of a home folder: tensa42.db beside tensa42.cfg.
DatabaseLocation defaultDatabaseLocation(const QString& homeDirectory);

// The database chosen for a home: the given text, else TENSA42_DATABASE, else the default file.
// configured is set when it came from the text or the variable.
bool chooseDatabaseLocation(const QString& given, const QString& homeDirectory,
                            DatabaseLocation& location, bool& configured, QString& error);
