#include "store/athlete_names.h"

#include "store/store_text.h"

#include <QCollator>
#include <QLocale>
#include <QStringList>

namespace {

// Namesakes share this key: the folding search key, or the name's own key where nothing of the
// name survives the folding.
QString namesakeKey(const QString& name)
{
    const QString key = searchKey(name);
    return key.isEmpty() ? QStringLiteral("n:") + nameKey(name) : QStringLiteral("s:") + key;
}

// same: the athlete and every namesake.
QString labelAmong(const AthleteRecord& athlete, const std::vector<const AthleteRecord*>& same)
{
    bool shared = false;
    for (const AthleteRecord* a : same)
        shared = shared || a->id != athlete.id;
    if (!shared)
        return athlete.name;
    // The details tell them apart unless another namesake has the same ones.
    const QString details = namesakeDetails(athlete);
    bool unique = !details.isEmpty();
    for (const AthleteRecord* a : same)
        unique = unique && (a->id == athlete.id || namesakeDetails(*a) != details);
    if (unique)
        return QStringLiteral("%1 (%2)").arg(athlete.name, details);
    return details.isEmpty()
               ? QStringLiteral("%1 (no. %2)").arg(athlete.name).arg(athlete.id)
               : QStringLiteral("%1 (%2, no. %3)").arg(athlete.name, details).arg(athlete.id);
}

} // namespace

std::vector<AthleteRecord> namesakesOf(const QString& name, const std::vector<AthleteRecord>& all)
{
    std::vector<AthleteRecord> found;
    const QString key = namesakeKey(name);
    for (const AthleteRecord& a : all)
        if (namesakeKey(a.name) == key)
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

bool utf8NameLess(const std::string& a, const std::string& b)
{
    return nameLess(QString::fromStdString(a), QString::fromStdString(b));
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
    const QString key = namesakeKey(athlete.name);
    std::vector<const AthleteRecord*> same;
    for (const AthleteRecord& a : all)
        if (namesakeKey(a.name) == key)
            same.push_back(&a);
    return labelAmong(athlete, same);
}

std::map<int64_t, QString> athleteLabels(const std::vector<AthleteRecord>& all)
{
    // Each name folded once: a club's list is labelled in one pass, not one pass an athlete.
    std::map<QString, std::vector<const AthleteRecord*>> groups;
    for (const AthleteRecord& a : all)
        groups[namesakeKey(a.name)].push_back(&a);
    std::map<int64_t, QString> labels;
    for (const auto& [key, same] : groups)
        for (const AthleteRecord* a : same)
            labels[a->id] = labelAmong(*a, same);
    return labels;
}

QString labelOf(const std::map<int64_t, QString>& labels, const AthleteRecord& athlete)
{
    const auto found = labels.find(athlete.id);
    return found != labels.end() ? found->second : athlete.name;
}
