#pragma once

// Where the athlete database is: an SQLite file, or a PostgreSQL server named by a connection
// URL ("postgresql://user@host[:port]/db", "?host=/socket/folder" for a Unix socket). Passwords
// come from ~/.pgpass or PGPASSWORD, never from the URL: it is kept in settings and shown.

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
    int connectTimeout = 10; // seconds

    // What messages call it: the file's path, or the URL as given (it holds no password).
    QString text;
};

// A location from "--database" text: a PostgreSQL URL, or else an SQLite file's path. False, with
// error set, for a URL that cannot be used (a password in it, an unknown parameter, no database).
bool parseDatabaseLocation(const QString& text, DatabaseLocation& location, QString& error);

// The default database of a home folder: tensa42.db beside tensa42.cfg.
DatabaseLocation defaultDatabaseLocation(const QString& homeDirectory);

// The database chosen for a home: the given text, else TENSA42_DATABASE, else the default file.
// configured is set when it came from the text or the variable.
bool chooseDatabaseLocation(const QString& given, const QString& homeDirectory,
                            DatabaseLocation& location, bool& configured, QString& error);
