#pragma once

// What another plate's export leaves open to its reader (the rate, the force column, the two
// plates, the unit, one of several trials), asked with the reader's message: for an export
// opened, and for a folder imported, where the test type of its exports and whether to keep the
// answers in the folder's tensa42-exports.ini are asked too. UI thread only.

#include "core/analysis/test_analysis.h"
#include "core/datafiles/force_export.h"

#include <QString>

#include <optional>

class QWidget;

struct ExportQuestions
{
    QString title;
    QString message; // why they are asked: the reader's words
    // A folder's import: its exports' test type, and the offer to keep the answers.
    bool forFolder = false;
};

struct ExportAnswers
{
    ExportOptions options;
    std::optional<TestType> testType; // none: as the names or the analysis say
    bool keep = true;                 // in the folder's settings file
};

// The test types an export may be analysed as, in the order the choosers offer them.
inline constexpr TestType kExportTestChoices[] = {
    TestType::Countermovement, TestType::Squat, TestType::Drop, TestType::Hops,
    TestType::Isometric,       TestType::Force};

// The reader's message with the command line's options named as this dialog's fields ("give
// --rate HZ" is "give the Sample rate").
[[nodiscard]] QString inFieldWords(const QString& readerMessage);

// answers holds what is given so far, shown in the fields; false when cancelled. A value that is
// not one is said and asked again.
[[nodiscard]] bool askExportOptions(QWidget* parent, const ExportQuestions& questions,
                                    ExportAnswers& answers);
