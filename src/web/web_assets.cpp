#include "web/web_assets.h"

#include <QFile>

static void initialiseWebAssets()
{
    // The resources live in a static library: this keeps them in the program.
    Q_INIT_RESOURCE(web_assets);
}

std::optional<WebAsset> webAsset(const QString& name)
{
    static const bool initialised = [] {
        initialiseWebAssets();
        return true;
    }();
    (void)initialised;
    struct Known
    {
        const char* name;
        const char* type;
    };
    static const Known known[] = {
        {"app.css", "text/css; charset=utf-8"},
        {"app.js", "text/javascript; charset=utf-8"},
        {"board.js", "text/javascript; charset=utf-8"},
        {"icon.svg", "image/svg+xml"}, // the browser's tab: else it asks for /favicon.ico
    };
    for (const Known& k : known) {
        if (name != QLatin1String(k.name))
            continue;
        QFile file(QStringLiteral(":/web/") + QLatin1String(k.name));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return WebAsset{k.type, file.readAll()};
    }
    return std::nullopt;
}
