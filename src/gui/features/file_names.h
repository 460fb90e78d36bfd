#pragma once

// The names the program proposes for the files it writes: the subject, the test's date and
// time and what was tested, so that a folder of trials sorts and reads without opening them.
// UI thread.

#include "core/model/subject.h"
#include "core/model/test_record.h"

#include <QString>

// "Anna_Berg_2026-12-15_1654_force" (no extension). Characters that a file name should not
// hold become "_"; an empty name is left out; a start time of 0 (never recorded) too.
QString proposedFileStem(const SubjectInfo& subject, const TestRecord& test);
