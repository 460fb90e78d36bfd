// The subject, setup and graph-setup dialogs driven like an operator would.

#include "gui/dialogs/communication_dialog.h"
#include "gui/dialogs/subject_dialog.h"
#include "gui/dialogs/y_axes_dialog.h"
#include "../app/modal_helpers.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each test builds a dialog on a local settings object, arms a handler with whenModal and then
// calls runModal, which blocks until the handler has pressed OK, Cancel or Escape. The handler
// reads and drives the controls by numeric id and copies what it sees into locals, which are
// checked once runModal has returned. The checks then compare the result code and the settings
// object: OK must have written the new values, Cancel must have left the old ones. The handler
// therefore has to be armed before runModal and must close the dialog on every path, or the test
// hangs.
QLineEdit* edit(QWidget* dlg, int id)
{
    return static_cast<TemplateDialog*>(dlg)->itemAs<QLineEdit>(id);
}

// QAbstractButton is the common base of radio and push buttons, so one helper serves both
// isChecked and click. The cast is unchecked: w must be the TemplateDialog under test, not a
// message box that happens to be open.
QAbstractButton* button(QWidget* dlg, int id)
{
    return static_cast<TemplateDialog*>(dlg)->itemAs<QAbstractButton>(id);
}

} // namespace

TEST(SubjectDlg, OpensWithTheDefaultsOfAFreshStart)
{
    SubjectInfo subject;
    SubjectDialog dlg(subject);
    QString name, age, weight, height;
    // Both start as the opposite of what is expected, so a handler that never ran fails the test.
    bool male = false, female = true;
    QWidget* focus = nullptr;
    whenModal([&](QWidget* w) {
        name = edit(w, 1002)->text();
        age = edit(w, 1003)->text();
        weight = edit(w, 1004)->text();
        height = edit(w, 1005)->text();
        male = button(w, 1028)->isChecked();
        female = button(w, 1026)->isChecked();
        focus = w->focusWidget();
        button(w, kIdCancel)->click();
    });
    EXPECT_EQ(dlg.runModal(), kIdCancel);
    EXPECT_EQ(name, "");
    EXPECT_EQ(age, "0");
    EXPECT_EQ(weight, "0");
    EXPECT_EQ(height, "0");
    EXPECT_TRUE(male);
    EXPECT_FALSE(female);
    EXPECT_EQ(focus, dlg.item(1002));
}

struct SubjectValidationCase
{
    const char* what;
    // Id of the control that gets the bad text; the same control must hold the focus after the
    // warning.
    int edit;
    const char* typed;
    // The exact text of the warning, compared in full.
    const char* message;
};

class SubjectValidation : public ::testing::TestWithParam<SubjectValidationCase>
{
};

TEST_P(SubjectValidation, WarnsFocusesTheEditAndKeepsTheSubject)
{
    const SubjectValidationCase& c = GetParam();
    SubjectInfo subject;
    subject.name = "Before";
    // Copied after the name is set, so the final comparison also proves that "Before" was not
    // replaced by "Changed".
    const SubjectInfo before = subject;
    SubjectDialog dlg(subject);
    MessageBoxAnswerer answerer;
    QWidget* focusAfter = nullptr;
    whenModal([&](QWidget* w) {
        // A valid change made next to the invalid one: if OK stored fields one by one before
        // checking them all, this name would leak into the subject.
        edit(w, 1002)->setText(QStringLiteral("Changed"));
        edit(w, c.edit)->setText(QString::fromLatin1(c.typed));
        button(w, kIdOk)->click(); // the warning is answered inside
        focusAfter = w->focusWidget();
        button(w, kIdCancel)->click();
    });
    EXPECT_EQ(dlg.runModal(), kIdCancel) << c.what;
    // ASSERT rather than EXPECT, because the lines below index the first text and caption and must
    // not run on an empty list. The count also shows that Cancel raised no second warning.
    ASSERT_EQ(answerer.texts.size(), 1) << c.what;
    EXPECT_EQ(answerer.texts[0], QString::fromLatin1(c.message)) << c.what;
    EXPECT_EQ(answerer.captions[0], "tensa42 - vigor42");
    EXPECT_EQ(focusAfter, dlg.item(c.edit)) << c.what;
    EXPECT_EQ(subject, before) << c.what;
}

// The range cases sit one step outside the limits: 131 against 130, 301 against 300 and -1 against
// 0. Empty text is not read as 0, which would be in range; it gets the message without a range.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubjectValidation,
    ::testing::Values(SubjectValidationCase{"age above range", 1003, "131",
                                            "Please enter an integer between 0 and 130."},
                      SubjectValidationCase{"empty weight", 1004, "", "Please enter an integer."},
                      SubjectValidationCase{"height above range", 1005, "301",
                                            "Please enter an integer between 0 and 300."},
                      SubjectValidationCase{"negative age", 1003, "-1",
                                            "Please enter an integer between 0 and 130."}));

TEST(SubjectDlg, OkStoresEveryFieldAndAnUnknownSexStaysUnselected)
{
    SubjectInfo subject;
    subject.sex = static_cast<Sex>(7); // as a data file may carry
    SubjectDialog dlg(subject);
    bool anyChecked = true;
    whenModal([&](QWidget* w) {
        anyChecked = button(w, 1026)->isChecked() || button(w, 1028)->isChecked();
        // The UTF-8 bytes spell a u with diaeresis, which Windows-1252 has as the single byte FC,
        // and an L with stroke, which it lacks. One letter must be converted and the other
        // replaced.
        edit(w, 1002)->setText(QString::fromUtf8("M\xc3\xbcller \xc5\x81"));
        edit(w, 1003)->setText(QStringLiteral("34"));
        edit(w, 1004)->setText(QStringLiteral("81"));
        edit(w, 1005)->setText(QStringLiteral("182"));
        edit(w, 1006)->setText(QStringLiteral("one"));
        edit(w, 1007)->setText(QStringLiteral("two"));
        edit(w, 1008)->setText(QStringLiteral("three"));
        button(w, kIdOk)->click();
    });
    EXPECT_EQ(dlg.runModal(), kIdOk);
    EXPECT_FALSE(anyChecked);
    // A letter Windows-1252 lacks gets its nearest spelling, never a question mark.
    EXPECT_EQ(subject.name, "M\xfcller L");
    // With neither radio button selected, OK stores -1; the 7 the subject came with is not carried
    // through.
    EXPECT_EQ(static_cast<int32_t>(subject.sex), -1);
    EXPECT_EQ(subject.age, 34);
    EXPECT_EQ(subject.weight, 81);
    EXPECT_EQ(subject.height, 182);
    EXPECT_EQ(subject.comment1, "one");
    EXPECT_EQ(subject.comment2, "two");
    EXPECT_EQ(subject.comment3, "three");
}

TEST(SubjectDlg, TextEditsTakeAtMost66CharactersAndCancelChangesNothing)
{
    SubjectInfo subject;
    subject.comment2 = "kept";
    const SubjectInfo before = subject;
    SubjectDialog dlg(subject);
    int typed = 0;
    whenModal([&](QWidget* w) {
        QLineEdit* name = edit(w, 1002);
        name->setFocus();
        // 80 key presses go in and the edit keeps the first 66; the rest are dropped without a
        // warning.
        QTest::keyClicks(name, QString(80, QLatin1Char('x')));
        typed = static_cast<int>(name->text().size());
        // Changes a radio button as well as a text, so Escape has two kinds of edit to discard.
        button(w, 1026)->click();
        // Escape must end the dialog with the same result as the Cancel button.
        QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_EQ(dlg.runModal(), kIdCancel);
    EXPECT_EQ(typed, 66);
    EXPECT_EQ(subject, before);
}

TEST(CommDlg, SwitchesTheGradientLineAndThePeakLabels)
{
    AppSettings settings;
    CommunicationDialog dlg(settings);
    bool on = false, peaks = false;
    whenModal([&](QWidget* w) {
        on = button(w, 1020)->isChecked();
        peaks = button(w, 1025)->isChecked();
        // 1021 and 1027 are the "off" choices opposite 1020 and 1025, which were read as checked
        // just before. Both settings start switched on, so each click is a real change.
        button(w, 1021)->click();
        button(w, 1027)->click();
        button(w, kIdOk)->click();
    });
    EXPECT_EQ(dlg.runModal(), kIdOk);
    EXPECT_TRUE(on);
    EXPECT_TRUE(peaks);
    EXPECT_EQ(settings.forceGradientGraphics, GradientGraphics::Off);
    EXPECT_EQ(settings.displayPeakValues, 0);

    // Cancel keeps them.
    CommunicationDialog again(settings);
    whenModal([&](QWidget* w) {
        // The settings are Off by now, so this click selects the other state; only the Cancel that
        // follows keeps it from being stored.
        button(w, 1020)->click();
        button(w, kIdCancel)->click();
    });
    EXPECT_EQ(again.runModal(), kIdCancel);
    EXPECT_EQ(settings.forceGradientGraphics, GradientGraphics::Off);
}

TEST(YaxesDlg, ShowsTheAxesAndAcceptsANegativeMinimum)
{
    AppSettings settings;
    YAxesDialog dlg(settings);
    QStringList shown;
    whenModal([&](QWidget* w) {
        // Three consecutive ids hold the minimum, maximum and step of the first axis, hence the
        // expected 0, 4000 and 400.
        for (int id = 1002; id <= 1004; ++id)
            shown << edit(w, id)->text();
        edit(w, 1002)->setText(QStringLiteral("-500"));
        // With three edits per axis, 1016 is 1002 + 3 * 4 + 2, the step of the axis with index 4,
        // which is checked below as step[4].
        edit(w, 1016)->setText(QStringLiteral("0")); // a step of 0 is stored as entered
        button(w, kIdOk)->click();
    });
    EXPECT_EQ(dlg.runModal(), kIdOk);
    EXPECT_EQ(shown, (QStringList{"0", "4000", "400"}));
    EXPECT_EQ(settings.axes.min[0], -500);
    EXPECT_EQ(settings.axes.step[4], 0);
    // An axis nobody edited: OK must write it back unchanged.
    EXPECT_EQ(settings.axes.max[3], 50);
}

TEST(YaxesDlg, ALetterInAMinimumIsRefusedAndTheAxesStay)
{
    AppSettings settings;
    const AxisTable before = settings.axes;
    YAxesDialog dlg(settings);
    MessageBoxAnswerer answerer;
    QWidget* focusAfter = nullptr;
    bool stillOpen = false;
    whenModal([&](QWidget* w) {
        // A valid maximum for the first axis, entered ahead of the bad field. It must not reach
        // the settings when a later field is refused.
        edit(w, 1003)->setText(QStringLiteral("5000"));
        edit(w, 1008)->setText(QStringLiteral("x"));
        button(w, kIdOk)->click();
        // Read between OK and Cancel, since after Cancel the dialog is hidden whether or not OK
        // was refused.
        stillOpen = w->isVisible();
        focusAfter = w->focusWidget();
        button(w, kIdCancel)->click();
    });
    EXPECT_EQ(dlg.runModal(), kIdCancel);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(answerer.texts, QStringList{"Please enter an integer."});
    EXPECT_EQ(focusAfter, dlg.item(1008));
    EXPECT_EQ(settings.axes, before);
}
