/*
 * Edits two display settings as radio button indices. The settings are loaded when the dialog
 * opens and written back only after OK's exchange succeeds, so cancelling changes nothing.
 */
#include "app/comm_dlg.h"

#include "app/resources.h"

CCommDlg::CCommDlg(AppSettings& settings, QWidget* parent)
    : TemplateDialog(*dialogTemplate(dlg::Comm), parent), settings_(settings)
{
}

bool CCommDlg::onInitDialog()
{
    gradient_ = settings_.forceGradientGraphics;
    // Index 0 is the button that shows the peaks, so the flag is inverted: setting 1 becomes index
    // 0.
    peakDisplay_ = settings_.displayPeakValues != 0 ? 0 : 1;
    return TemplateDialog::onInitDialog();
}

void CCommDlg::doDataExchange(DataExchange& dx)
{
    dx.radio(ctl::comm::GradientOn, gradient_);
    dx.radio(ctl::comm::DisplayPeaks, peakDisplay_);
}

void CCommDlg::onOK()
{
    if (!updateData(true))
        return;
    settings_.forceGradientGraphics = gradient_;
    settings_.displayPeakValues = peakDisplay_ == 0 ? 1 : 0;
    endDialog(kIdOk);
}
