/*
 * Builds a row of controls from a template in its own font and units, and reports button clicks
 * and combo box choices through one command signal carrying the control id.
 */
#include "gui/toolkit/dialog_bar.h"

#include "gui/toolkit/text_codec.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

DialogBar::DialogBar(const DialogTemplate& tpl, QWidget* parent)
    : QWidget(parent), templateId_(tpl.id)
{
    const QFont font = dialogFont();
    setFont(font);
    const DialogUnits units = DialogUnits::of(font);
    setFixedSize(units.toPixels(tpl.width, tpl.height));
    controls_ = buildControls(this, tpl, units);
    for (auto it = controls_.byId.cbegin(); it != controls_.byId.cend(); ++it) {
        const int id = it.key();
        if (auto* button = qobject_cast<QAbstractButton*>(it.value()))
            connect(button, &QAbstractButton::clicked, this, [this, id] { emit command(id); });
        else if (auto* combo = qobject_cast<QComboBox*>(it.value()))
            connect(combo, &QComboBox::activated, this, [this, id] { emit command(id); });
    }
}

void DialogBar::fillCombo(int id, int selection, const std::vector<std::string>& texts)
{
    auto* combo = itemAs<QComboBox>(id);
    if (!combo)
        return;
    // Keeps listeners from seeing the passing index changes while the list is emptied and
    // refilled.
    const QSignalBlocker block(combo);
    combo->clear();
    for (const std::string& t : texts)
        combo->addItem(fromCp1252(t));
    // Adding to an empty combo box selects its first entry, so no selection must be set
    // explicitly: with three texts, 0 to 2 select and 3 gives -1.
    combo->setCurrentIndex(selection >= 0 && selection < combo->count() ? selection : -1);
}

int DialogBar::comboSelection(int id) const
{
    auto* combo = itemAs<QComboBox>(id);
    return combo ? combo->currentIndex() : -1;
}

void DialogBar::setItemText(int id, const QString& text)
{
    setControlText(item(id), text);
}

QString DialogBar::itemText(int id) const
{
    return controlText(item(id));
}
