#include "gui/dialogs/calibration_dialog.h"

#include "core/acquisition/device_link.h"
#include "core/acquisition/plate_run.h"
#include "core/measurement/calibration.h"
#include "gui/resources/dialog_templates.h"
#include "gui/resources/resource_ids.h"
#include "gui/toolkit/message_box.h"

#include <QLocale>
#include <QProgressBar>

namespace {
constexpr int kSamplesNeeded = 39; // samples 10 … 29 are averaged once count reaches this
constexpr int kRunLength = 40;
} // namespace

QString offsetChangeText(float offset, float previous)
{
    const QLocale locale;
    return QStringLiteral("Offset: %1 counts (was %2, change %3)")
        .arg(locale.toString(offset, 'f', 1), locale.toString(previous, 'f', 1),
             (offset >= previous ? QStringLiteral("+") : QString()) +
                 locale.toString(offset - previous, 'f', 1));
}

QString gainChangeText(float gain, float previous)
{
    const QLocale locale;
    QString change;
    if (previous != 0.0f) {
        const double percent = (static_cast<double>(gain) / previous - 1.0) * 100.0;
        change = (percent >= 0.0 ? QStringLiteral("+") : QString()) +
                 locale.toString(percent, 'f', 2) + QStringLiteral(" %");
    } else {
        change = QStringLiteral("new");
    }
    return QStringLiteral("Gain: %1 N/count (was %2, change %3)")
        .arg(locale.toString(gain, 'f', 4), locale.toString(previous, 'f', 4), change);
}

CalibrationDialog::CalibrationDialog(AppState& state, DeviceLink& link, QWidget* parent)
    : TemplateDialog(*dialogTemplate(dlg::Calib), parent), state_(state), link_(link)
{
}

bool CalibrationDialog::onInitDialog()
{
    previous_ = state_.calibration;
    state_.measuredOffset = state_.calibration.offset;
    enableItem(kIdOk, false);
    measureState_ = -1;
    updateData(false);
    return true;
}

void CalibrationDialog::doDataExchange(DataExchange& dx)
{
    dx.number(ctl::calib::Weight, weight_, -200.0f, 200.0f);
    dx.text(ctl::calib::Offset, offsetStatus_);
    dx.text(ctl::calib::Gain, weightStatus_);
    dx.text(ctl::calib::OffsetResult, offsetResult_);
    dx.text(ctl::calib::GainResult, gainResult_);
}

void CalibrationDialog::onCommand(int id)
{
    if (id == ctl::calib::OffsetGo)
        startOffset();
    else if (id == ctl::calib::WeightGo)
        startWeight();
}

bool CalibrationDialog::openCalibrationRun(double offset)
{
    PlateRunSetup setup;
    setup.mode = AcqMode::Fill;
    setup.limit = kRunLength;
    setup.buffer = state_.calibrationBuffer.data();
    setup.bufferCells = static_cast<int32_t>(state_.calibrationBuffer.size());
    setup.offset = offset;
    if (openPlateRun(link_, state_.calibrationRun, setup))
        return true;
    messageBox(this, QString::fromLatin1(kErrorInCommunication));
    return false;
}

void CalibrationDialog::startOffset()
{
    setProgressRange(kRunLength);
    if (!openCalibrationRun(0))
        return;
    offsetStatus_ = QStringLiteral("In progress");
    updateData(false);
    ticks_ = 0;
    setWindowTimer(kOffsetTimer, 50);
}

void CalibrationDialog::startWeight()
{
    if (!updateData(true))
        return;
    setProgressRange(kRunLength);
    if (!openCalibrationRun(state_.measuredOffset))
        return;
    weightStatus_ = QStringLiteral("In progress");
    updateData(false);
    ticks_ = 0;
    setWindowTimer(kWeightTimer, 50);
    enableItem(ctl::calib::WeightGo, false);
}

void CalibrationDialog::onTimer(int id)
{
    if (id != kOffsetTimer && id != kWeightTimer)
        return;
    AcqRun& run = state_.calibrationRun;
    ++ticks_;
    const int32_t count = run.count;
    setProgress(count);
    if (count >= kSamplesNeeded) {
        // count is loaded with acquire order, so samples 10 … 29 are complete here.
        const float mean = calibrationMean(state_.calibrationBuffer.data());
        killWindowTimer(id);
        link_.close();
        setProgress(0);
        if (id == kOffsetTimer) {
            state_.measuredOffset = mean;
            // In force at once, also if the dialog is cancelled later.
            state_.calibration.offset = mean;
            measureState_ = 0;
            enableItem(ctl::calib::OffsetGo, false);
            enableItem(ctl::calib::WeightGo, true);
            offsetStatus_ = QStringLiteral("Done");
            offsetResult_ = offsetChangeText(mean, previous_.offset);
        } else {
            state_.measuredGain = gainFromWeight(weight_, mean, state_.calibration.gain);
            enableItem(ctl::calib::WeightGo, false);
            weightStatus_ = QStringLiteral("Done");
            gainResult_ = gainChangeText(state_.measuredGain, previous_.gain);
            measureState_ = 1;
        }
        enableItem(kIdOk, true);
        run.count = 0;
        updateData(false);
        return;
    }
    if (ticks_ > kTimeoutTicks) {
        link_.close();
        killWindowTimer(id);
        (id == kOffsetTimer ? offsetStatus_ : weightStatus_) = QStringLiteral("Error");
        updateData(false);
    }
}

void CalibrationDialog::onOK()
{
    link_.close();
    if (measureState_ >= 1)
        state_.calibration.gain = state_.measuredGain;
    if (measureState_ >= 0)
        state_.calibration.offset = state_.measuredOffset;
    TemplateDialog::onOK();
}

void CalibrationDialog::onCancel()
{
    link_.close();
    killWindowTimer(kOffsetTimer);
    killWindowTimer(kWeightTimer);
    endDialog(kIdCancel);
}

void CalibrationDialog::setProgress(int value)
{
    if (auto* bar = itemAs<QProgressBar>(ctl::calib::Progress))
        bar->setValue(value);
}

void CalibrationDialog::setProgressRange(int max)
{
    if (auto* bar = itemAs<QProgressBar>(ctl::calib::Progress))
        bar->setRange(0, max);
}
