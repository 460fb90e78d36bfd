#pragma once

// "Setup": the force-gradient line of the curve graph and the peak labels of the online display.

#include "acquisition/state.h"
#include "platform/dialog.h"

class CCommDlg : public TemplateDialog
{
    Q_OBJECT

  public:
    CCommDlg(AppSettings& settings, QWidget* parent = nullptr);

  protected:
    bool onInitDialog() override;
    void doDataExchange(DataExchange& dx) override;
    void onOK() override;

  private:
    AppSettings& settings_;
    int32_t gradient_ = 0;    // index of the ON/OFF pair
    int32_t peakDisplay_ = 0; // 0 = "Display peak values"
};
