#pragma once

// "Setup": the force-gradient line of the curve graph and the peak labels of the online display.

#include "core/model/settings.h"
#include "gui/toolkit/dialog.h"

class CommunicationDialog : public TemplateDialog
{
    Q_OBJECT

  public:
    CommunicationDialog(AppSettings& settings, QWidget* parent = nullptr);

  protected:
    bool onInitDialog() override;
    void doDataExchange(DataExchange& dx) override;
    void onOK() override;

  private:
    AppSettings& settings_;
    int32_t gradient_ = 0;    // index of the ON/OFF pair
    int32_t peakDisplay_ = 0; // 0 = "Display peak values"
};
