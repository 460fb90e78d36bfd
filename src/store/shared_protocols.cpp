/*
 * Moves the user's protocols between a home's file and the shared setting of its database. Pulling
 * parses the server's text before it overwrites the file, and pushing loads the file before it
 * overwrites the setting, so unreadable JSON on one side does not replace the other.
 */
#include "store/shared_protocols.h"

#include "store/protocol_library.h"

bool sharesProtocols(const ProgramHome& home)
{
    return home.database.backend == DatabaseLocation::Backend::Postgres;
}

bool pullSharedProtocols(StoreService& service, const QString& homeDirectory, QString& error)
{
    // An empty result may mean no such setting or a failed call, so failure() is asked before the
    // value is looked at.
    const std::optional<QString> json = service.sharedSetting(QLatin1String(kProtocolsSettingKey));
    if (service.failure() != StoreFailure::None) {
        error = service.error();
        return false;
    }
    if (!json)
        return true;
    ProtocolLibrary user;
    QStringList problems;
    QString why;
    // Checked before it replaces the file: a text no station can read is not copied.
    if (!parseProtocolLibrary(json->toUtf8(), user, problems, why)) {
        error = QStringLiteral("the team's protocols cannot be read: %1").arg(why);
        return false;
    }
    return saveProtocolLibrary(homeDirectory, withBuiltIns(user), error);
}

bool pushSharedProtocols(StoreService& service, const QString& homeDirectory, QString& error)
{
    ProtocolLibrary library;
    QStringList problems;
    if (!loadProtocolLibrary(homeDirectory, library, problems, error))
        return false;
    // The loaded library includes the built-in protocols; protocolLibraryJson() writes the user's
    // part of it.
    if (!service.setSharedSetting(QLatin1String(kProtocolsSettingKey),
                                  QString::fromUtf8(protocolLibraryJson(library)))) {
        error = service.error();
        return false;
    }
    return true;
}
