#pragma once

// The protocols and batteries of a home whose database is a team server are the team's: kept
// in the database's shared settings, so that every station has the same ones, and copied into
// the home's file so that the station keeps them while the server is away. A home with its
// own SQLite file keeps them in the file only.
//
// Threads: the service's (see store_service.h).

#include "store/program_home.h"
#include "store/store_service.h"

#include <QString>

// Whether the home's protocols are shared through its database.
[[nodiscard]] bool sharesProtocols(const ProgramHome& home);

// Copies the team's protocols into the home's file, when the server holds any (else the file
// stays as it is). False with error when the server cannot be read or holds no such JSON.
[[nodiscard]] bool pullSharedProtocols(StoreService& service, const QString& homeDirectory,
                                       QString& error);

// Gives the team the protocols of the home's file. False with error.
[[nodiscard]] bool pushSharedProtocols(StoreService& service, const QString& homeDirectory,
                                       QString& error);
