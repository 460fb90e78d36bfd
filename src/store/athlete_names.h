#pragma once

// Names that tell namesakes apart. Two athletes may share a name (by the folding search key:
// "Mia Roth" and "mia röth" are namesakes); wherever athletes are listed side by side, each of
// them is named with what sets them apart: the year of birth and the team ("Mia Roth (2004,
// U21)"), or the number the database gave them when neither does. Any thread.

#include "store/athlete_store.h"

#include <QString>

#include <map>
#include <string>
#include <vector>

// The athletes of all whose name is the same as name by the folding search key.
[[nodiscard]] std::vector<AthleteRecord> namesakesOf(const QString& name,
                                                     const std::vector<AthleteRecord>& all);

// The name of the athlete as a list shows it beside the others of all: the name alone when no
// other athlete shares it.
[[nodiscard]] QString athleteLabel(const AthleteRecord& athlete,
                                   const std::vector<AthleteRecord>& all);

// athleteLabel() of each athlete of all, by id.
[[nodiscard]] std::map<int64_t, QString> athleteLabels(const std::vector<AthleteRecord>& all);
// The athlete's label among labels; the name alone when labels do not know the athlete.
[[nodiscard]] QString labelOf(const std::map<int64_t, QString>& labels,
                              const AthleteRecord& athlete);

// Names in the order people sort them, by the user's language (by English rules in the C
// locale): "Łucja" comes before "Zoë", "de Vries" among the d's.
[[nodiscard]] bool nameLess(const QString& a, const QString& b);
// nameLess() for a set or a map of names.
struct NamesInOrder
{
    bool operator()(const QString& a, const QString& b) const { return nameLess(a, b); }
};
// nameLess() of UTF-8 names.
[[nodiscard]] bool utf8NameLess(const std::string& a, const std::string& b);

// What tells a namesake apart: "2004, U21", "U21", "2004", or "" when nothing does.
[[nodiscard]] QString namesakeDetails(const AthleteRecord& athlete);
