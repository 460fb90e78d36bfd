#pragma once

// "Graph setup": the Y-axis range (MIN, MAX, STEP) of each quantity.

#include "acquisition/state.h"
#include "platform/dialog.h"

class CYaxesDlg : public TemplateDialog
{
    Q_OBJECT

  public:
    CYaxesDlg(AppSettings& settings, QWidget* parent = nullptr);

  protected:
    bool onInitDialog() override;
    void doDataExchange(DataExchange& dx) override;
    void onOK() override;

  private:
    AppSettings& settings_;
    AxisTable axes_; // the dialog's own copies
};
