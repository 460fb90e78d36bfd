#include "gui/dialogs/check_dialog.h"

#include "core/acquisition/device_link.h"
#include "core/acquisition/plate_run.h"
#include "gui/resources/dialog_templates.h"
#include "gui/resources/resource_ids.h"
#include "gui/toolkit/message_box.h"

#include <atomic>
#include <cstdio>

std::string checkForceText(int32_t sample, float gain)
{
    char text[32];
    std::snprintf(text, sizeof text, "%6.1f",
                  static_cast<double>(sample) * static_cast<double>(gain) /
                      static_cast<double>(kGravity));
    return text;
}

CheckDialog::CheckDialog(AppState& state, DeviceLink& link, QWidget* parent)
    : TemplateDialog(*dialogTemplate(dlg::Check), parent), state_(state), link_(link)
{
}

CheckDialog::~CheckDialog()
{
    if (linkOpen_)
        link_.close();
}

bool CheckDialog::onInitDialog()
{
    // Below the offset the force is negative: an empty plate shows its drift.
    linkOpen_ = openPlateRun(link_, state_.checkRun, liveForceRun(state_));
    if (!linkOpen_)
        messageBox(this, QString::fromLatin1(kErrorInCommunication));
    updateData(false);
    setWindowTimer(kTimer, 100);
    return true;
}

void CheckDialog::doDataExchange(DataExchange& dx)
{
    dx.text(ctl::check::Force, force_);
}

void CheckDialog::onTimer(int id)
{
    if (id != kTimer)
        return;
    // The reader thread overwrites this one word; a whole old or new sample is read.
    const int32_t sample =
        std::atomic_ref<int32_t>(state_.checkBuffer[0]).load(std::memory_order_relaxed);
    force_ = QString::fromLatin1(checkForceText(sample, state_.calibration.gain));
    updateData(false);
}

void CheckDialog::onOK()
{
    leave(kIdOk);
}

void CheckDialog::onCancel()
{
    leave(kIdCancel);
}

void CheckDialog::leave(int result)
{
    if (linkOpen_)
        link_.close();
    linkOpen_ = false;
    killWindowTimer(kTimer);
    endDialog(result);
}
