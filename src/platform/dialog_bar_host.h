#pragma once

// The one dialog bar under the toolbar, as the view and its features see it. The main frame
// implements it; tests use a fake. Every ShowDialogBar rebuilds the bar from its template, so
// controls hidden or texts changed on one bar do not carry over to the next.

#include <QString>

#include <string>
#include <vector>

class DialogBarHost
{
  public:
    virtual ~DialogBarHost() = default;

    // 0 when the bar of the template is shown, -1 for an unknown template.
    virtual int ShowDialogBar(int templateId) = 0;
    virtual void HideDialogBar() = 0;
    // The template id of the bar shown, 0 when none.
    virtual int shownDialogBar() const = 0;

    // Empties the combo box, appends the texts (Windows-1252) and selects selection (-1: none).
    virtual void FillBarCombo(int controlId, int selection,
                              const std::vector<std::string>& texts) = 0;
    // The selected index, -1 when nothing is selected or there is no such control.
    virtual int GetBarComboSelection(int controlId) const = 0;

    virtual QString barItemText(int controlId) const = 0;
    virtual void setBarItemText(int controlId, const QString& text) = 0;
    virtual void showBarItem(int controlId, bool visible) = 0;
};
