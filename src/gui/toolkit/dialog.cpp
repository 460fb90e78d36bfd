/*
 * Runs a dialog whose controls come from a template. The constructor builds the controls and
 * routes button clicks to virtual handlers; the first show event calls onInitDialog, which by
 * default loads the data through doDataExchange. OK saves and validates before closing, Cancel
 * closes at once, and both end in endDialog. Closing requests from Qt pass through done, where
 * ending_ tells a close already under way from a new request.
 */
#include "gui/toolkit/dialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>

TemplateDialog::TemplateDialog(const DialogTemplate& tpl, QWidget* parent)
    : QDialog(parent), timers_([this](int id) { onTimer(id); })
{
    const QFont font = dialogFont();
    setFont(font);
    const DialogUnits units = DialogUnits::of(font);
    setWindowTitle(QString::fromLatin1(tpl.caption ? tpl.caption : ""));
    // CustomizeWindowHint drops the default title bar buttons, so a close box appears only when
    // the template asks for one.
    Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
    if (tpl.closeBox)
        flags |= Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint;
    setWindowFlags(flags);
    setFixedSize(units.toPixels(tpl.width, tpl.height));
    controls_ = buildControls(this, tpl, units);
    for (auto it = controls_.byId.cbegin(); it != controls_.byId.cend(); ++it) {
        const int id = it.key();
        if (auto* button = qobject_cast<QAbstractButton*>(it.value())) {
            connect(button, &QAbstractButton::clicked, this, [this, id] {
                // The handlers are called at click time, when the object is complete, so overrides
                // in derived dialogs are reached.
                if (id == kIdOk)
                    onOK();
                else if (id == kIdCancel)
                    onCancel();
                else
                    onCommand(id);
            });
        }
    }
}

TemplateDialog::~TemplateDialog() = default;

int TemplateDialog::runModal()
{
    // Cleared for each run; left set from an earlier one, it would let Esc close the dialog
    // without onCancel.
    ending_ = false;
    // Modal to the program's window only: the plate simulator's window stays usable, so a
    // weight can be put on the simulated plate while a dialog waits for it.
    setWindowModality(parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    return exec() == QDialog::Accepted ? kIdOk : kIdCancel;
}

QWidget* TemplateDialog::item(int id) const
{
    return controls_.byId.value(id, nullptr);
}

void TemplateDialog::enableItem(int id, bool enable)
{
    if (QWidget* w = item(id))
        w->setEnabled(enable);
}

void TemplateDialog::setItemText(int id, const QString& text)
{
    setControlText(item(id), text);
}

QString TemplateDialog::itemText(int id) const
{
    return controlText(item(id));
}

QButtonGroup* TemplateDialog::radioGroup(int id) const
{
    // An id in no group maps to 0, which gives nullptr unless a group starts at id 0.
    const int first = controls_.radioGroupOf.value(id, 0);
    return controls_.radioGroup.value(first, nullptr);
}

bool TemplateDialog::updateData(bool saveAndValidate)
{
    DataExchange dx(*this, saveAndValidate);
    doDataExchange(dx);
    return !dx.failed();
}

void TemplateDialog::endDialog(int result)
{
    timers_.killAll();
    // Set before closing, so a done call arriving meanwhile does not run onOK or onCancel again.
    // The qualified call below bypasses this class's override for the same reason.
    ending_ = true;
    QDialog::done(result == kIdOk ? QDialog::Accepted : QDialog::Rejected);
}

bool TemplateDialog::onInitDialog()
{
    updateData(false);
    return true;
}

void TemplateDialog::doDataExchange(DataExchange&) {}

void TemplateDialog::onOK()
{
    // A failed validation leaves the dialog open with the focus on the rejected control.
    if (updateData(true))
        endDialog(kIdOk);
}

void TemplateDialog::onCancel()
{
    endDialog(kIdCancel);
}

void TemplateDialog::onTimer(int) {}

void TemplateDialog::onCommand(int) {}

void TemplateDialog::showEvent(QShowEvent* event)
{
    if (!initialised_) {
        // Set before the handler so that a nested show event cannot initialise twice. Running the
        // same object again does not call onInitDialog.
        initialised_ = true;
        if (onInitDialog()) {
            // The first control that takes the focus, in template order.
            for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (w->isEnabled() && w->isVisibleTo(this) && (w->focusPolicy() & Qt::TabFocus)) {
                    w->setFocus(Qt::OtherFocusReason);
                    break;
                }
            }
        }
    }
    QDialog::showEvent(event);
}

void TemplateDialog::done(int r)
{
    // Esc and the close box arrive here: they mean Cancel, with the dialog's own handling.
    if (ending_) {
        QDialog::done(r);
        return;
    }
    if (r == QDialog::Accepted)
        onOK();
    else
        onCancel();
}
