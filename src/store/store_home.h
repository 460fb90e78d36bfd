#pragma once

// What the store keeps in the program's home besides the database file: the chosen database
// (tensa42.ini, never a password) and the recordings saved while the database could not be
// reached (tensa42-pending.txt, one path a line), which the next start or "db sync" adds.

#include "store/database_location.h"

#include <QString>
#include <QStringList>

inline constexpr const char* kStoreSettingsFileName = "tensa42.ini";
inline constexpr const char* kPendingFileName = "tensa42-pending.txt";

// The home of a program in executableDirectory: that folder when it may be written and is not
// a system folder, else the per-user data folder (as the desktop program decides).
QString defaultProgramHome(const QString& executableDirectory);

// The home's id among the stations of a database, kept in its tensa42.ini ([store] station).
// create: made and kept there when missing; when the file cannot be written, an id made from
// the machine's and the home's names instead (the same every time). Empty when not made.
QString stationIdOf(const QString& homeDirectory, bool create);

// The database URL or file kept in the home's settings; empty when none was chosen.
QString configuredDatabase(const QString& homeDirectory);
// Keeps text as the home's database (empty: back to the default file). False with error.
bool setConfiguredDatabase(const QString& homeDirectory, const QString& text, QString& error);

// The database for a home: given (--database) first, then TENSA42_DATABASE, then the home's
// settings, then tensa42.db in the home. configured: any but the last.
bool resolveDatabase(const QString& given, const QString& homeDirectory, DatabaseLocation& location,
                     bool& configured, QString& error);

// The recordings waiting to be added.
QStringList pendingRecordings(const QString& homeDirectory);
bool addPendingRecording(const QString& homeDirectory, const QString& path);
// Keeps only the given paths as pending (an empty list removes the file).
bool setPendingRecordings(const QString& homeDirectory, const QStringList& paths);

class AthleteStore;
struct ImportSummary;

// A recording just saved, added to the home's database. The file is the record: when the
// database cannot take it, it waits in the pending list.
struct IndexedRecording
{
    enum class State
    {
        NoDatabase, // none configured and no default file (only when createDefault is off)
        Added,
        AlreadyThere,
        Refused, // the file itself cannot be read as a recording
        Pending  // the database failed; the file waits in the pending list
    };
    State state = State::NoDatabase;
    QString database; // what messages call the database
    QString message;  // the reason when Refused or Pending
    bool unassigned = false;
    qint64 trialId = 0;
};

// given: a --database text or empty. createDefault: use tensa42.db of the home even when it
// does not exist yet. The trial is analysed with the home's analysis settings.
IndexedRecording indexRecording(const QString& homeDirectory, const QString& given,
                                const QString& path, bool createDefault);

// Adds the pending recordings of the home to an open store and keeps in the list only those
// the database failed to take.
ImportSummary addPendingRecordings(AthleteStore& store, const QString& homeDirectory);
