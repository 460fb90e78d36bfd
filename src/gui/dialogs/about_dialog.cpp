#include "gui/dialogs/about_dialog.h"

#include "gui/resources/menus.h"

namespace {
const DialogTemplate& aboutTemplate()
{
    initAppResources(); // the picture must be registered before the builder loads it
    return *dialogTemplate(dlg::About);
}
} // namespace

AboutDialog::AboutDialog(QWidget* parent) : TemplateDialog(aboutTemplate(), parent) {}
