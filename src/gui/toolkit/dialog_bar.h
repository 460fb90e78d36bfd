#pragma once

// A dialog bar: a row of controls built from a dialog template, docked under the toolbar.
// Buttons and combo-box selection changes report their control id as a command.

#include "gui/toolkit/control_builder.h"
#include "gui/toolkit/dialog_template.h"

#include <QWidget>

#include <string>
#include <vector>

class DialogBar : public QWidget
{
    Q_OBJECT

  public:
    explicit DialogBar(const DialogTemplate& tpl, QWidget* parent = nullptr);

    int templateId() const { return templateId_; }
    QWidget* item(int id) const { return controls_.byId.value(id, nullptr); }
    template <class W> W* itemAs(int id) const { return qobject_cast<W*>(item(id)); }

    // Empties the combo box, appends the texts (unsorted) and selects the entry selection.
    void fillCombo(int id, int selection, const std::vector<std::string>& texts);
    // Selected index, -1 when nothing is selected or there is no such combo box.
    int comboSelection(int id) const;
    void setItemText(int id, const QString& text);
    QString itemText(int id) const;

  signals:
    void command(int id);

  private:
    int templateId_;
    BuiltControls controls_;
};
