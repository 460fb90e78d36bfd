#pragma once

// The one dialog bar under the toolbar, as the view and its features see it. The main frame
// implements it; tests use a fake. Every showDialogBar rebuilds the bar from its template, so
// controls hidden or texts changed on one bar do not carry over to the next.

#include <QString>

class QWidget;

#include <string>
#include <vector>

class DialogBarHost
{
  public:
    virtual ~DialogBarHost() = default;

    // 0 when the bar of the template is shown, -1 for an unknown template.
    virtual int showDialogBar(int templateId) = 0;
    virtual void hideDialogBar() = 0;
    // The template id of the bar shown, 0 when none.
    virtual int shownDialogBar() const = 0;

    // Empties the combo box, appends the texts (Windows-1252) and selects selection (-1: none).
    virtual void fillBarCombo(int controlId, int selection,
                              const std::vector<std::string>& texts) = 0;
    // The selected index, -1 when nothing is selected or there is no such control.
    virtual int getBarComboSelection(int controlId) const = 0;

    virtual QString barItemText(int controlId) const = 0;
    virtual void setBarItemText(int controlId, const QString& text) = 0;
    virtual void showBarItem(int controlId, bool visible) = 0;

    // The control itself, for what the calls above do not cover (a combo box whose items come
    // from a model); nullptr when there is none, as with a host that has no widgets.
    virtual QWidget* barItem(int controlId) const
    {
        (void)controlId;
        return nullptr;
    }
};
