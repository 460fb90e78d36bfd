#pragma once

// The protocols and batteries a user made, as one JSON text: kept in the home's
// tensa42-protocols.json and, when the home uses a team server, in the database's shared
// settings, so that every station of the team has the same ones. The built-in protocols are the
// program's and are never written. Plain functions over Qt Core: any thread.

#include "core/measurement/protocol.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The key of the shared setting that holds the JSON text on a team server.
inline constexpr char kProtocolsSettingKey[] = "protocols";

// homeDirectory/tensa42-protocols.json
QString protocolsFilePath(const QString& homeDirectory);

// The user's part of the library as JSON (UTF-8, indented, stable order).
QByteArray protocolLibraryJson(const ProtocolLibrary& user);

// Reads the user's protocols and batteries. Entries that cannot be used are left out and named
// in problems; false (with error) when the text is no such JSON at all.
[[nodiscard]] bool parseProtocolLibrary(const QByteArray& json, ProtocolLibrary& user,
                                        QStringList& problems, QString& error);

// The home's file (none: nothing of the user's, no error). The library returned has the
// built-in ones first.
[[nodiscard]] bool loadProtocolLibrary(const QString& homeDirectory, ProtocolLibrary& library,
                                       QStringList& problems, QString& error);
// Writes the user's part of the library to the home's file, completely or not at all.
[[nodiscard]] bool saveProtocolLibrary(const QString& homeDirectory, const ProtocolLibrary& library,
                                       QString& error);

// Changes with their checks: a protocol added or replaced (never a built-in one), removed (not
// while a battery uses it), a battery added or replaced, removed. False with error.
[[nodiscard]] bool putProtocol(ProtocolLibrary& library, const Protocol& protocol, QString& error);
[[nodiscard]] bool removeProtocol(ProtocolLibrary& library, const std::string& key, QString& error);
[[nodiscard]] bool putBattery(ProtocolLibrary& library, const Battery& battery, QString& error);
[[nodiscard]] bool removeBattery(ProtocolLibrary& library, const std::string& key, QString& error);
