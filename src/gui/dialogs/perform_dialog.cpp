/*
 * Edits the force test's mode, test value and start force in member copies, which reach the
 * settings only when OK reads valid fields. doDataExchange is the one place that ties members to
 * controls, in both directions. Clicking a mode button goes through switchUnit, which changes the
 * unit text and leaves the number as typed.
 */
#include "gui/dialogs/perform_dialog.h"

#include "gui/resources/dialog_templates.h"
#include "gui/resources/resource_ids.h"

namespace {
const QString kSecondsUnit = QStringLiteral("(s)");
const QString kRepetitionsUnit = QStringLiteral("(#)");
} // namespace

PerformDialog::PerformDialog(AppSettings& settings, QWidget* parent)
    : TemplateDialog(*dialogTemplate(dlg::Perform), parent), settings_(settings)
{
}

bool PerformDialog::onInitDialog()
{
    testValue_ = settings_.forceTestLimit;
    startForce_ = settings_.startForce;
    mode_ = static_cast<int32_t>(settings_.repetitionMode);
    unit_ = mode_ == 1 ? kRepetitionsUnit : kSecondsUnit;
    updateData(false);
    if (QWidget* edit = item(ctl::perform::TestValue))
        edit->setFocus(Qt::OtherFocusReason);
    return false;
}

void PerformDialog::doDataExchange(DataExchange& dx)
{
    // The mode first: it decides the test value's range.
    dx.radio(ctl::perform::Time, mode_);
    // With mode_ at 1 the upper limit is kMaxRepetitionCount, otherwise 60 seconds, so 90 is out
    // of range in time mode.
    dx.integer(ctl::perform::TestValue, testValue_, 1,
               mode_ == 1 ? kMaxRepetitionCount : kMaxSeconds);
    dx.text(ctl::perform::Unit, unit_);
    dx.integer(ctl::perform::StartForce, startForce_, 0, 6000);
}

void PerformDialog::onCommand(int id)
{
    if (id == ctl::perform::Time)
        switchUnit(kSecondsUnit);
    else if (id == ctl::perform::Repetitions)
        switchUnit(kRepetitionsUnit);
}

void PerformDialog::switchUnit(const QString& unit)
{
    // An invalid field keeps the old unit, so what is shown still matches what was accepted.
    if (!updateData(true))
        return;
    // Set after the read, because doDataExchange passes unit_ through its field too and the old
    // text would replace it.
    unit_ = unit;
    updateData(false);
}

void PerformDialog::onOK()
{
    if (!updateData(true))
        return;
    settings_.forceTestLimit = testValue_;
    settings_.startForce = startForce_;
    settings_.repetitionMode = static_cast<RepetitionMode>(mode_);
    endDialog(kIdOk);
}
