#include "gui/dialogs/y_axes_dialog.h"

#include "gui/resources/menus.h"

YAxesDialog::YAxesDialog(AppSettings& settings, QWidget* parent)
    : TemplateDialog(*dialogTemplate(dlg::Yaxes), parent), settings_(settings)
{
}

bool YAxesDialog::onInitDialog()
{
    axes_ = settings_.axes;
    return TemplateDialog::onInitDialog();
}

void YAxesDialog::doDataExchange(DataExchange& dx)
{
    // The a row's STEP is checked last, as the dialog always has.
    using ctl::yaxes::edit;
    for (int row = 0; row < kQuantityCount; ++row) {
        const auto q = static_cast<size_t>(row);
        dx.integer(edit(row, 0), axes_.min[q]);
        if (row == 1) {
            dx.integer(edit(row, 1), axes_.max[q]);
            continue;
        }
        dx.integer(edit(row, 1), axes_.max[q]);
        dx.integer(edit(row, 2), axes_.step[q]);
    }
    dx.integer(edit(1, 2), axes_.step[1]);
}

void YAxesDialog::onOK()
{
    if (!updateData(true))
        return;
    settings_.axes = axes_;
    if (updateData(true))
        endDialog(kIdOk);
}
