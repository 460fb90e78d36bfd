#pragma once

// The calibration dialog: the offset with the plate empty, then the gain with a known weight.
// Each measurement opens the link for the calibration run and polls it every 50 ms.

#include "core/model/app_state.h"
#include "gui/toolkit/dialog.h"

class DeviceLink;

// "Offset: 101.3 counts (was 100.0, change +1.3)" and "Gain: 1.0021 N/count (was 1.0000,
// change +0.21 %)": what a measurement found, shown before OK puts it in force.
QString offsetChangeText(float offset, float previous);
QString gainChangeText(float gain, float previous);

class CalibrationDialog : public TemplateDialog
{
    Q_OBJECT

  public:
    CalibrationDialog(AppState& state, DeviceLink& link, QWidget* parent = nullptr);

    // -1 nothing measured, 0 offset measured, 1 weight measured.
    int32_t measureState() const { return measureState_; }

    static constexpr int kOffsetTimer = 1;
    static constexpr int kWeightTimer = 3;
    // Ticks of 50 ms without a complete measurement before it counts as failed.
    static constexpr int kTimeoutTicks = 50;

  protected:
    bool onInitDialog() override;
    void doDataExchange(DataExchange& dx) override;
    void onOK() override;
    void onCancel() override;
    void onTimer(int id) override;
    void onCommand(int id) override;

  private:
    bool openCalibrationRun(double offset);
    void startOffset();
    void startWeight();
    void setProgress(int value);
    void setProgressRange(int max);

    AppState& state_;
    DeviceLink& link_;
    float weight_ = 25.0f;
    int32_t measureState_ = -1;
    Calibration previous_; // in force when the dialog opened
    QString offsetResult_;
    QString gainResult_;
    QString offsetStatus_ = QStringLiteral("Not done");
    QString weightStatus_ = QStringLiteral("Not done");
    int ticks_ = 0;
};
