#include "app/about_dlg.h"

#include "app/resources.h"

namespace {
const DialogTemplate& aboutTemplate()
{
    initAppResources(); // the picture must be registered before the builder loads it
    return *dialogTemplate(dlg::About);
}
} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : TemplateDialog(aboutTemplate(), parent) {}
