// The force test's dialog: its unit text, its validation and what OK and Cancel keep.

#include "../app/modal_helpers.h"
#include "gui/dialogs/perform_dialog.h"
#include "gui/resources/resource_ids.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// The force test's dialog is opened on fresh settings and driven by a handler that runs while
// runModal blocks. The repetition mode decides both the unit shown and the upper limit of the test
// value: 60 in time mode and 25 in repetition mode. Switching the mode validates the fields just
// as OK does, so an invalid field blocks either one with a single warning. The settings are
// compared after runModal returns, because only OK may change them.
TemplateDialog* dialog(QWidget* w)
{
    return static_cast<TemplateDialog*>(w);
}

void click(QWidget* w, int id)
{
    dialog(w)->itemAs<QAbstractButton>(id)->click();
}

// Replaces the whole content in one go, so no half-typed text is ever in the field.
void type(QWidget* w, int id, const QString& text)
{
    dialog(w)->itemAs<QLineEdit>(id)->setText(text);
}

} // namespace

TEST(PerformDialog, OpensWithTheSettingsAndTheUnitOfTheMode)
{
    for (const int32_t mode : {0, 1}) {
        AppSettings settings;
        settings.repetitionMode = static_cast<RepetitionMode>(mode);
        // 7 is within the limits of both modes, so the same value suits both passes of the loop.
        settings.forceTestLimit = 7;
        settings.startForce = 35;
        PerformDialog dlg(settings);
        QString unit, value, force;
        bool focused = false;
        whenModal([&](QWidget* w) {
            unit = dialog(w)->itemText(ctl::perform::Unit);
            value = dialog(w)->itemText(ctl::perform::TestValue);
            force = dialog(w)->itemText(ctl::perform::StartForce);
            // Asked while the dialog is still open, because the application's focus moves away
            // once it closes.
            focused = QApplication::focusWidget() == dialog(w)->item(ctl::perform::TestValue);
            click(w, kIdCancel);
        });
        EXPECT_EQ(dlg.runModal(), kIdCancel);
        EXPECT_EQ(unit, mode == 1 ? "(#)" : "(s)");
        EXPECT_EQ(value, "7");
        EXPECT_EQ(force, "35");
        EXPECT_TRUE(focused);
    }
}

TEST(PerformDialog, TheRadioButtonsSwitchTheUnitOnlyWhenTheFieldsAreValid)
{
    AppSettings settings;
    const AppSettings before = settings;
    PerformDialog dlg(settings);
    MessageBoxAnswerer answerer;
    QStringList units;
    whenModal([&](QWidget* w) {
        click(w, ctl::perform::Repetitions);
        units << dialog(w)->itemText(ctl::perform::Unit);
        click(w, ctl::perform::Time);
        units << dialog(w)->itemText(ctl::perform::Unit);
        // The first two switches passed with valid fields. From here the start force is not a
        // number, so the next click must leave the unit at "(s)" and give the one warning expected
        // below.
        type(w, ctl::perform::StartForce, "x");
        click(w, ctl::perform::Repetitions);
        units << dialog(w)->itemText(ctl::perform::Unit);
        click(w, kIdCancel);
    });
    EXPECT_EQ(dlg.runModal(), kIdCancel);
    EXPECT_EQ(units, (QStringList{"(#)", "(s)", "(s)"}));
    EXPECT_EQ(answerer.texts, QStringList{"Please enter an integer."});
    EXPECT_EQ(settings, before); // Cancel keeps the settings
}

TEST(PerformDialog, OkValidatesAndStoresTheSettings)
{
    // The accepted rows use the limits themselves: 60 with 6000, and 25 with 0. The refused ones
    // lie just outside, such as 61, 26, 6001 and -1, or are no number at all.
    const struct
    {
        bool repetitions;
        const char* value;
        const char* force;
        const char* warning; // nullptr: accepted
    } cases[] = {
        {false, "60", "6000", nullptr},
        {true, "25", "0", nullptr},
        {false, "0", "20", "Please enter an integer between 1 and 60."},
        {false, "61", "20", "Please enter an integer between 1 and 60."},
        // Repetition mode: no more than the test can keep.
        {true, "26", "20", "Please enter an integer between 1 and 25."},
        {false, "abc", "20", "Please enter an integer."},
        {false, "10", "6001", "Please enter an integer between 0 and 6000."},
        {false, "10", "-1", "Please enter an integer between 0 and 6000."},
    };
    for (const auto& c : cases) {
        // Names the row in any failure, since all rows share the same checks.
        SCOPED_TRACE(std::string(c.value) + " / " + c.force);
        AppSettings settings;
        const AppSettings before = settings;
        PerformDialog dlg(settings);
        MessageBoxAnswerer answerer;
        whenModal([&](QWidget* w) {
            // The mode comes first, while the fields still hold valid values. Typed before it, a
            // bad value would make the switch itself refuse and warn, and the row would no longer
            // test OK.
            click(w, c.repetitions ? ctl::perform::Repetitions : ctl::perform::Time);
            type(w, ctl::perform::TestValue, c.value);
            type(w, ctl::perform::StartForce, c.force);
            click(w, kIdOk);
            // A refused OK leaves the dialog open, and without this Cancel runModal would never
            // return. After an accepted OK it is already hidden, and the result stays kIdOk.
            if (w->isVisible())
                click(w, kIdCancel);
        });
        const int result = dlg.runModal();
        if (c.warning) {
            EXPECT_EQ(result, kIdCancel);
            // Comparing the whole list demands exactly one warning, so a second one from Cancel
            // would fail too.
            EXPECT_EQ(answerer.texts, QStringList{c.warning});
            EXPECT_EQ(settings, before);
        } else {
            EXPECT_EQ(result, kIdOk);
            EXPECT_TRUE(answerer.texts.isEmpty());
            EXPECT_EQ(settings.forceTestLimit, std::atoi(c.value));
            EXPECT_EQ(settings.startForce, std::atoi(c.force));
            EXPECT_EQ(settings.repetitionMode, c.repetitions ? RepetitionMode::Repetitions : RepetitionMode::Time);
        }
    }
}
