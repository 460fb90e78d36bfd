#pragma once

// A program's home, resolved once and then passed around as a value: its folders and files, the
// database it uses and the analysis settings kept in it. The program resolves it at start-up
// (and again when a setting changes), each command-line command once from --home and
// --database; nothing below re-reads the ini file or re-resolves the database from a string.

#include "store/analysis_settings.h"
#include "store/database_location.h"

#include <QString>
#include <QStringList>

struct ProgramHome
{
    QString directory;     // absolute, without a trailing separator
    QString dataDirectory; // directory/DATA: recordings, stored relative to it
    QString settingsPath;  // directory/tensa42.ini
    QString pendingPath;   // directory/tensa42-pending.txt

    DatabaseLocation database;
    // The database was chosen (--database, TENSA42_DATABASE or tensa42.ini), not the default
    // tensa42.db of the home.
    bool databaseConfigured = false;

    AnalysisSettings settings;
    // Values of tensa42.ini that could not be used (their defaults serve), as sentences.
    QStringList settingsProblems;

    // The machine's name, shown with this home's trials.
    QString station;
    // This home among the stations of one database (two homes may share a server and even a
    // machine): kept in tensa42.ini, made there when the home first adds a trial. A rebuild of
    // a folder replaces only the trials its own station added.
    QString stationId;
};

// Resolves the home in directory (made absolute): given is a --database text or empty, then
// TENSA42_DATABASE, then the home's tensa42.ini, then tensa42.db in the home. False with error
// when the chosen database text cannot be used (the paths are set all the same).
[[nodiscard]] bool resolveProgramHome(const QString& directory, const QString& given,
                                      ProgramHome& home, QString& error);
