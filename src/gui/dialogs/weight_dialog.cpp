#include "gui/dialogs/weight_dialog.h"

#include "core/acquisition/device_link.h"
#include "core/acquisition/plate_run.h"
#include "core/measurement/calibration.h"
#include "gui/resources/dialog_templates.h"
#include "gui/resources/resource_ids.h"
#include "gui/toolkit/message_box.h"

#include <QLocale>
#include <QProgressBar>

WeightDialog::WeightDialog(AppState& state, DeviceLink& link, QWidget* parent)
    : TemplateDialog(*dialogTemplate(dlg::Weight), parent), state_(state), link_(link),
      samples_(static_cast<size_t>(kRunLength), 0)
{
}

WeightDialog::~WeightDialog()
{
    closeLink();
    // The run must not point into storage that is gone.
    state_.bodyWeightRun.buffer = nullptr;
    state_.bodyWeightRun.bufferCells = 0;
}

bool WeightDialog::onInitDialog()
{
    recordingTime_ = state_.settings.powerTestTime;
    startForce_ = state_.settings.startForce;
    enableItem(kIdOk, false);
    updateData(false);
    return true;
}

void WeightDialog::doDataExchange(DataExchange& dx)
{
    // A time of 0 s or less records nothing; the buffer holds 61 s, so a longer time would end
    // there without a word.
    dx.integer(ctl::weight::Time, recordingTime_, 1, kMaxSamples / 1000);
    dx.integer(ctl::weight::StartForce, startForce_, 0, 4000);
    dx.text(ctl::weight::Prompt, prompt_);
    dx.text(ctl::weight::BodyMass, status_);
}

void WeightDialog::onCommand(int id)
{
    if (id == ctl::weight::Go)
        startMeasurement();
}

void WeightDialog::startMeasurement()
{
    if (auto* bar = itemAs<QProgressBar>(ctl::weight::Progress))
        bar->setRange(0, kRunLength);
    PlateRunSetup setup;
    setup.mode = AcqMode::Fill;
    setup.limit = kRunLength;
    setup.buffer = samples_.data();
    setup.bufferCells = kRunLength;
    setup.offset = state_.calibration.offset;
    if (!openPlateRun(link_, state_.bodyWeightRun, setup)) {
        messageBox(this, QString::fromLatin1(kErrorInCommunication));
        return;
    }
    linkOpen_ = true;
    // What was typed so far; a warning does not stop the measurement.
    updateData(true);
    status_ = QStringLiteral("In progress");
    updateData(false);
    ticks_ = 0;
    setWindowTimer(kTimer, 50);
    enableItem(ctl::weight::Go, false);
}

void WeightDialog::onTimer(int id)
{
    if (id != kTimer)
        return;
    ++ticks_;
    const int32_t count = state_.bodyWeightRun.count;
    setProgress(count);
    // No time-out: a plate that sends nothing leaves the dialog waiting for Cancel.
    if (count < kRunLength)
        return;
    // count is loaded with acquire order, so samples 10 … 2009 are complete here.
    const float mass = bodyMassFromSamples(samples_.data(), state_.calibration.gain);
    killWindowTimer(kTimer);
    closeLink();
    setProgress(0);
    if (!(mass * kGravity >= kMinWeighedForceN)) {
        // Nobody stood on the plate: a test with this mass would be worthless.
        const QString kg = QLocale().toString(static_cast<double>(mass), 'f', 1);
        status_ = QStringLiteral("Not done");
        prompt_ =
            QStringLiteral("The plate is empty (%1 kg).\nStand on the plate and click Go.").arg(kg);
        updateData(false);
        enableItem(ctl::weight::Go, true);
        messageBox(this,
                   QStringLiteral("The plate is empty (%1 kg): nobody was weighed. Stand on the "
                                  "plate, then click Go again.")
                       .arg(kg),
                   MessageIcon::Warning);
        return;
    }
    bodyMass_ = mass;
    measured_ = true;
    enableItem(kIdOk, true);
    status_ = QStringLiteral("Done");
    // The measured mass, so the operator sees it is this person's before the test starts.
    prompt_ = QStringLiteral("Body mass: %1 kg\nPress OK to start test")
                  .arg(QLocale().toString(static_cast<double>(bodyMass_), 'f', 1));
    updateData(false);
}

void WeightDialog::onOK()
{
    if (!measured_ || !updateData(true))
        return;
    state_.settings.powerTestTime = recordingTime_;
    state_.settings.startForce = startForce_;
    endDialog(kIdOk);
}

void WeightDialog::onCancel()
{
    closeLink();
    killWindowTimer(kTimer);
    endDialog(kIdCancel);
}

void WeightDialog::setProgress(int value)
{
    if (auto* bar = itemAs<QProgressBar>(ctl::weight::Progress))
        bar->setValue(value);
}

void WeightDialog::closeLink()
{
    // Only the link this dialog opened: the test that follows OK opens its own.
    if (linkOpen_)
        link_.close();
    linkOpen_ = false;
}
