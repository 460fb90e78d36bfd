#pragma once

// The live check of the plate: the force on it in kiloponds, ten times a second, from a Live run
// that keeps overwriting one sample.

#include "acquisition/state.h"
#include "platform/dialog.h"

#include <string>

class DeviceLink;

class CCheckDlg : public TemplateDialog
{
    Q_OBJECT

  public:
    CCheckDlg(AppState& state, DeviceLink& link, QWidget* parent = nullptr);
    ~CCheckDlg() override;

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
