#pragma once

// The power test's dialog: the recording time, the start force and the body weight, measured
// while the person stands still (2020 samples, polled every 50 ms).
//
// The measurement goes into storage of the dialog's own, so cancelling never touches the test
// in memory; the mass is taken over by the test only when it starts (measuredBodyMass).

#include "core/measurement/trial_monitor.h"
#include "core/model/app_state.h"
#include "gui/toolkit/dialog.h"

#include <vector>

class DeviceLink;

class WeightDialog : public TemplateDialog
{
    Q_OBJECT

  public:
    WeightDialog(AppState& state, DeviceLink& link, QWidget* parent = nullptr);
    ~WeightDialog() override;

    // The body mass in kg once measured (OK is enabled only then).
    bool measured() const { return measured_; }
    float measuredBodyMass() const { return bodyMass_; }

    static constexpr int kTimer = 1;
    static constexpr int32_t kRunLength = 2020;
    // N: a weighing below this is of an empty plate and is refused.
    static constexpr float kMinWeighedForceN = static_cast<float>(kSomeoneOnPlateN);

  protected:
    bool onInitDialog() override;
    void doDataExchange(DataExchange& dx) override;
    void onOK() override;
    void onCancel() override;
    void onTimer(int id) override;
    void onCommand(int id) override;

  private:
    void startMeasurement();
    void setProgress(int value);
    void closeLink();

    AppState& state_;
    DeviceLink& link_;
    std::vector<int32_t> samples_;
    int32_t recordingTime_ = 0;
    int32_t startForce_ = 0;
    QString status_ = QStringLiteral("Not done");
    QString prompt_ =
        QStringLiteral("Stand on to the plate. Do not move.\nOperator click Go button.");
    int ticks_ = 0;
    bool linkOpen_ = false;
    bool measured_ = false;
    float bodyMass_ = 0.0f;
};
