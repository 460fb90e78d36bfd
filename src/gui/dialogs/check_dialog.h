#pragma once

// The live check of the plate: the force on it in kiloponds, ten times a second, from a Live run
// that keeps overwriting one sample.

#include "core/model/app_state.h"
#include "gui/toolkit/dialog.h"

#include <string>

class DeviceLink;

class CheckDialog : public TemplateDialog
{
    Q_OBJECT

  public:
    CheckDialog(AppState& state, DeviceLink& link, QWidget* parent = nullptr);
    ~CheckDialog() override;

    static constexpr int kTimer = 1;

  protected:
    bool onInitDialog() override;
    void doDataExchange(DataExchange& dx) override;
    void onOK() override;
    void onCancel() override;
    void onTimer(int id) override;

  private:
    void leave(int result);

    AppState& state_;
    DeviceLink& link_;
    QString force_;
    bool linkOpen_ = false;
};

// "%6.1f" of a sample above the offset in kiloponds.
std::string checkForceText(int32_t sample, float gain);
