/*
 * Shows two settings as radio pairs and writes both back only when OK reads the controls
 * successfully.
 */
#include "gui/dialogs/communication_dialog.h"

#include "gui/resources/menus.h"

CommunicationDialog::CommunicationDialog(AppSettings& settings, QWidget* parent)
    : TemplateDialog(*dialogTemplate(dlg::Comm), parent), settings_(settings)
{
}

bool CommunicationDialog::onInitDialog()
{
    gradient_ = static_cast<int32_t>(settings_.forceGradientGraphics);
    // The index runs opposite to the setting: a nonzero displayPeakValues selects button 0 and
    // zero selects button 1. onOK turns it round again.
    peakDisplay_ = settings_.displayPeakValues != 0 ? 0 : 1;
    return TemplateDialog::onInitDialog();
}

void CommunicationDialog::doDataExchange(DataExchange& dx)
{
    dx.radio(ctl::comm::GradientOn, gradient_);
    dx.radio(ctl::comm::DisplayPeaks, peakDisplay_);
}

void CommunicationDialog::onOK()
{
    if (!updateData(true))
        return;
    settings_.forceGradientGraphics = static_cast<GradientGraphics>(gradient_);
    settings_.displayPeakValues = peakDisplay_ == 0 ? 1 : 0;
    endDialog(kIdOk);
}
