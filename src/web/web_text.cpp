#include "web/web_text.h"

#include <QUrl>

QString urlParameter(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}
