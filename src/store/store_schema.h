#pragma once

// The database's tables and how a database of an older version is brought up to this one.
//
// Version 2 keeps the user's decisions apart from what the data files give (trial_decisions by
// content hash: exclusions, notes, a trial's athlete and test type; athlete_aliases: the former
// names of renamed and merged athletes; athlete_merges: where a merged athlete's uid went), so
// that a rebuild never loses them; ids are never used twice (SQLite AUTOINCREMENT, PostgreSQL
// identity); store_lock is the write lock; stations names the homes that add trials;
// shared_settings holds what every station of one database shares.
//
// Version 3 adds web_users and web_sessions, the web view's logins (store/web_accounts.h);
// version 4 an index from which a team's status reads one metric of every athlete. Version 5
// notes the login of each station; on PostgreSQL it moves the web view's tables into a schema
// of their own (tensa42_web, which only the web view's role may use) and lets a station's login
// remove only the trials its own stations added (row-level security; the tables' owner may do
// everything). Version 6 keeps a trial's sample rate, plates and source (how another plate's export
// was read). Version 7 keeps the id of the athlete a merge removed, so that a web login made for it
// finds the athlete kept. Version 8 gives stored athletes the search keys of this program.
//
// Threads: the connection's.

#include "store/store_connection.h"

#include <QString>

// The schema this program writes; a database with a higher one is refused untouched.
inline constexpr int kStoreSchemaVersion = 8;

// The version of an open database: 0 for one without the store's tables. False with error (a
// sentence without the database's name) when it cannot be told, or holds another program's
// tables.
[[nodiscard]] bool readSchemaVersion(StoreConnection& connection, int& version, QString& error);

// Brings the database from version to upTo (this program's unless a test asks for an older one),
// each step one transaction under the write lock (another program may be doing the same). False
// with error.
[[nodiscard]] bool migrateSchema(StoreConnection& connection, int& version, QString& error,
                                 int upTo = kStoreSchemaVersion);
