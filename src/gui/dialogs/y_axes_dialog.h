#pragma once

// "Graph setup": the Y-axis range (MIN, MAX, STEP) of each quantity.

#include "core/model/settings.h"
#include "gui/toolkit/dialog.h"

class YAxesDialog : public TemplateDialog
{
    Q_OBJECT

  public:
    YAxesDialog(AppSettings& settings, QWidget* parent = nullptr);

  protected:
    bool onInitDialog() override;
    void doDataExchange(DataExchange& dx) override;
    void onOK() override;

  private:
    AppSettings& settings_;
    AxisTable axes_; // the dialog's own copies
};
