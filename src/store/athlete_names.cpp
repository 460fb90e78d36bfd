#include "store/athlete_names.h"

#include "store/store_text.h"

#include <QCollator>
#include <QLocale>
#include <QStringList>

std::vector<AthleteRecord> namesakesOf(const QString& name, const std::vector<AthleteRecord>& all)
{
    std::vector<AthleteRecord> found;
    const QString key = searchKey(name);
    for (const AthleteRecord& a : all)
        if (key.isEmpty() ? nameKey(a.name) == nameKey(name) : searchKey(a.name) == key)
            found.push_back(a);
    return found;
}

bool nameLess(const QString& a, const QString& b)
{
    // One a thread: a collator is not to be shared between threads.
    thread_local const QCollator collator = [] {
        const QLocale user;
        QCollator c(user.language() == QLocale::C ? QLocale(QLocale::English) : user);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(true);
        return c;
    }();
    const int order = collator.compare(a, b);
    return order != 0 ? order < 0 : a < b;
}

QString namesakeDetails(const AthleteRecord& athlete)
{
    QStringList parts;
    if (athlete.birthYear)
        parts << QString::number(*athlete.birthYear);
    if (!athlete.team.isEmpty())
        parts << athlete.team;
    return parts.join(QStringLiteral(", "));
}

QString athleteLabel(const AthleteRecord& athlete, const std::vector<AthleteRecord>& all)
{
    const std::vector<AthleteRecord> same = namesakesOf(athlete.name, all);
    bool shared = false;
    for (const AthleteRecord& a : same)
        shared = shared || a.id != athlete.id;
    if (!shared)
        return athlete.name;
    // The details tell them apart unless another namesake has the same ones.
    const QString details = namesakeDetails(athlete);
    bool unique = !details.isEmpty();
    for (const AthleteRecord& a : same)
        unique = unique && (a.id == athlete.id || namesakeDetails(a) != details);
    if (unique)
        return QStringLiteral("%1 (%2)").arg(athlete.name, details);
    return details.isEmpty()
               ? QStringLiteral("%1 (no. %2)").arg(athlete.name).arg(athlete.id)
               : QStringLiteral("%1 (%2, no. %3)").arg(athlete.name, details).arg(athlete.id);
}
