#pragma once

// One way a trial is named, saved and filed, whoever keeps it: File → Save, the athletes window's
// session and the testing day. A trial lives in the data folder under its athlete, named by its
// start and what was tested ("DATA/Mia Roth/2026-03-14_10-12-05_cmj.v42"; a second trial in the
// same second gets "-2"), its subject is the athlete as near as the data file's Windows-1252 can
// spell it, and it is filed in the database by addSavedRecordingToDatabase (database_commands.h).
// UI thread.

#include "core/model/subject.h"
#include "core/model/test_record.h"
#include "store/athlete_store.h"

#include <QString>

#include <cstdint>

struct AppPaths;

// The subject of the next tests from the athlete's database record: the name as near as the
// data file's Windows-1252 can spell it ("Łucja Żak" → "Lucja Zak"), sex, age and height.
SubjectInfo subjectOfAthlete(const AthleteRecord& athlete);

// A folder name for an athlete: the name with the characters a folder may not hold on any
// system (: * ? " < > | / \ and control characters) and leading dots left out; "athlete" when
// nothing is left.
QString athleteFolderName(const QString& athlete);

// What a test is when nothing more is known of it: "jump", "force" or "force-repetitions".
QString testWord(const TestRecord& test);

// "Mia Roth/2026-03-14_10-12-05_cmj.v42" below the data folder; word: what was tested (a
// protocol's key, or testWord). Without an athlete the file lies in the data folder itself.
QString trialFileName(const QString& athlete, int64_t startTime, TestKind kind,
                      const QString& word);

// The data folder of the paths (the home's "DATA" when none was set).
QString dataFolderOf(const AppPaths& paths);

// The path of fileName below the data folder, or with "-2", "-3" … before its extension when
// that one is taken.
QString freeTrialPath(const QString& dataFolder, const QString& fileName);

struct SavedTrial
{
    QString path;    // empty when it could not be saved
    QString message; // why not
};

// Saves the test under the athlete (its folder made) as the file of the test in memory (the
// window's title shows it).
[[nodiscard]] SavedTrial saveTrial(AppPaths& paths, const QString& athlete, const QString& word,
                                   const SubjectInfo& subject, TestRecord& test);
