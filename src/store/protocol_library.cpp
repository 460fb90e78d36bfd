#include "store/protocol_library.h"

#include "core/datafiles/safe_file.h"
#include "core/reports/text_tables.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

bool protocolFromJson(const QJsonObject& o, Protocol& p, QString& problem)
{
    const QString key = o.value(QStringLiteral("key")).toString();
    p.key = key.toStdString();
    p.name = o.value(QStringLiteral("name")).toString().toStdString();
    const auto test = testTypeFromName(o.value(QStringLiteral("test")).toString().toStdString());
    const auto start =
        trialStartFromName(o.value(QStringLiteral("start")).toString().toStdString());
    const auto end = trialEndFromName(o.value(QStringLiteral("end")).toString().toStdString());
    if (!test || !start || !end) {
        problem = QStringLiteral("protocol '%1': its test, start or end is not one the program "
                                 "knows")
                      .arg(key);
        return false;
    }
    p.test = *test;
    p.start = *start;
    p.end = *end;
    const Protocol defaults;
    p.boxHeightM = o.value(QStringLiteral("box_height_m")).toDouble(0.0);
    p.startForceN = o.value(QStringLiteral("start_force_n")).toInt(defaults.startForceN);
    p.afterS = o.value(QStringLiteral("after_s")).toDouble(defaults.afterS);
    p.durationS = o.value(QStringLiteral("duration_s")).toDouble(defaults.durationS);
    p.repetitions = o.value(QStringLiteral("repetitions")).toInt(defaults.repetitions);
    p.safetyLimitS = o.value(QStringLiteral("safety_limit_s")).toDouble(defaults.safetyLimitS);
    p.builtIn = false;
    const std::string why = protocolProblem(p);
    if (!why.empty()) {
        problem = QStringLiteral("protocol '%1': %2").arg(key, QString::fromStdString(why));
        return false;
    }
    return true;
}

} // namespace

QString protocolsFilePath(const QString& homeDirectory)
{
    return QDir(homeDirectory).filePath(QStringLiteral("tensa42-protocols.json"));
}

QByteArray protocolLibraryJson(const ProtocolLibrary& library)
{
    JsonWriter json(2);
    json.beginObject().key("protocols").beginArray();
    for (const Protocol& p : library.protocols) {
        if (p.builtIn)
            continue;
        json.beginObject().key("key").string(p.key).key("name").string(p.name).key("test").string(
            testTypeName(p.test));
        if (p.test == TestType::Drop)
            json.key("box_height_m").real(p.boxHeightM);
        json.key("start")
            .string(trialStartName(p.start))
            .key("end")
            .string(trialEndName(p.end))
            .key("start_force_n")
            .integer(p.startForceN)
            .key("after_s")
            .real(p.afterS)
            .key("duration_s")
            .real(p.durationS)
            .key("repetitions")
            .integer(p.repetitions)
            .key("safety_limit_s")
            .real(p.safetyLimitS)
            .end();
    }
    json.end().key("batteries").beginArray();
    for (const Battery& b : library.batteries) {
        if (b.builtIn)
            continue;
        json.beginObject().key("key").string(b.key).key("name").string(b.name).key("items");
        json.beginArray();
        for (const BatteryItem& item : b.items)
            json.beginObject()
                .key("protocol")
                .string(item.protocol)
                .key("trials")
                .integer(item.trials)
                .end();
        json.end().end();
    }
    return QByteArray::fromStdString(json.end().end().text());
}

bool parseProtocolLibrary(const QByteArray& json, ProtocolLibrary& user, QStringList& problems,
                          QString& error)
{
    user = {};
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject()) {
        error = parse.error != QJsonParseError::NoError
                    ? QStringLiteral("not protocols in JSON: %1 at byte %2")
                          .arg(parse.errorString())
                          .arg(parse.offset)
                    : QStringLiteral("not protocols in JSON: no object");
        return false;
    }
    const ProtocolLibrary builtIn = builtInLibrary();
    for (const QJsonValue& v : doc.object().value(QStringLiteral("protocols")).toArray()) {
        Protocol p;
        QString problem;
        if (!protocolFromJson(v.toObject(), p, problem)) {
            problems << problem;
            continue;
        }
        if (builtIn.protocol(p.key) || user.protocol(p.key)) {
            problems << QStringLiteral("protocol '%1': the key is taken")
                            .arg(QString::fromStdString(p.key));
            continue;
        }
        user.protocols.push_back(std::move(p));
    }
    const ProtocolLibrary all = withBuiltIns(user);
    for (const QJsonValue& v : doc.object().value(QStringLiteral("batteries")).toArray()) {
        const QJsonObject o = v.toObject();
        Battery b;
        b.key = o.value(QStringLiteral("key")).toString().toStdString();
        b.name = o.value(QStringLiteral("name")).toString().toStdString();
        for (const QJsonValue& item : o.value(QStringLiteral("items")).toArray())
            b.items.push_back(
                {item.toObject().value(QStringLiteral("protocol")).toString().toStdString(),
                 item.toObject().value(QStringLiteral("trials")).toInt(0)});
        std::string why = batteryProblem(b, all);
        if (why.empty() && (builtIn.battery(b.key) || user.battery(b.key)))
            why = "the key is taken";
        if (!why.empty()) {
            problems << QStringLiteral("battery '%1': %2")
                            .arg(QString::fromStdString(b.key), QString::fromStdString(why));
            continue;
        }
        user.batteries.push_back(std::move(b));
    }
    return true;
}

bool loadProtocolLibrary(const QString& homeDirectory, ProtocolLibrary& library,
                         QStringList& problems, QString& error)
{
    library = builtInLibrary();
    QFile file(protocolsFilePath(homeDirectory));
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    ProtocolLibrary user;
    if (!parseProtocolLibrary(file.readAll(), user, problems, error)) {
        error = QStringLiteral("%1: %2").arg(file.fileName(), error);
        return false;
    }
    library = withBuiltIns(user);
    return true;
}

bool saveProtocolLibrary(const QString& homeDirectory, const ProtocolLibrary& library,
                         QString& error)
{
    const QString path = protocolsFilePath(homeDirectory);
    const QByteArray json = protocolLibraryJson(library);
    if (!writeFileAtomically(QFile::encodeName(path).toStdString(), json.toStdString())) {
        error = QStringLiteral("%1 could not be written").arg(path);
        return false;
    }
    return true;
}

bool putProtocol(ProtocolLibrary& library, const Protocol& protocol, QString& error)
{
    Protocol p = protocol;
    p.builtIn = false;
    if (const std::string why = protocolProblem(p); !why.empty()) {
        error = QString::fromStdString(why);
        return false;
    }
    const auto it = std::find_if(library.protocols.begin(), library.protocols.end(),
                                 [&](const Protocol& q) { return q.key == p.key; });
    if (it != library.protocols.end() && it->builtIn) {
        error = QStringLiteral("'%1' is a built-in protocol: give yours another key")
                    .arg(QString::fromStdString(p.key));
        return false;
    }
    if (it != library.protocols.end())
        *it = p;
    else
        library.protocols.push_back(p);
    return true;
}

bool removeProtocol(ProtocolLibrary& library, const std::string& key, QString& error)
{
    const auto it = std::find_if(library.protocols.begin(), library.protocols.end(),
                                 [&](const Protocol& q) { return q.key == key; });
    if (it == library.protocols.end()) {
        error = QStringLiteral("there is no protocol '%1'").arg(QString::fromStdString(key));
        return false;
    }
    if (it->builtIn) {
        error = QStringLiteral("'%1' is a built-in protocol and stays")
                    .arg(QString::fromStdString(key));
        return false;
    }
    for (const Battery& b : library.batteries)
        for (const BatteryItem& item : b.items)
            if (item.protocol == key) {
                error =
                    QStringLiteral("the battery '%1' uses '%2': remove it from the battery first")
                        .arg(QString::fromStdString(b.name), QString::fromStdString(key));
                return false;
            }
    library.protocols.erase(it);
    return true;
}

bool putBattery(ProtocolLibrary& library, const Battery& battery, QString& error)
{
    Battery b = battery;
    b.builtIn = false;
    if (const std::string why = batteryProblem(b, library); !why.empty()) {
        error = QString::fromStdString(why);
        return false;
    }
    const auto it = std::find_if(library.batteries.begin(), library.batteries.end(),
                                 [&](const Battery& c) { return c.key == b.key; });
    if (it != library.batteries.end() && it->builtIn) {
        error = QStringLiteral("'%1' is a built-in battery: give yours another key")
                    .arg(QString::fromStdString(b.key));
        return false;
    }
    if (it != library.batteries.end())
        *it = b;
    else
        library.batteries.push_back(b);
    return true;
}

bool removeBattery(ProtocolLibrary& library, const std::string& key, QString& error)
{
    const auto it = std::find_if(library.batteries.begin(), library.batteries.end(),
                                 [&](const Battery& c) { return c.key == key; });
    if (it == library.batteries.end()) {
        error = QStringLiteral("there is no battery '%1'").arg(QString::fromStdString(key));
        return false;
    }
    if (it->builtIn) {
        error =
            QStringLiteral("'%1' is a built-in battery and stays").arg(QString::fromStdString(key));
        return false;
    }
    library.batteries.erase(it);
    return true;
}
