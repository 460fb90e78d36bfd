#include "platform/dialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QTimerEvent>

TemplateDialog::TemplateDialog(const DialogTemplate& tpl, QWidget* parent) : QDialog(parent)
{
    const QFont font = dialogFont();
    setFont(font);
    const DialogUnits units = DialogUnits::of(font);
    setWindowTitle(QString::fromLatin1(tpl.caption ? tpl.caption : ""));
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

int TemplateDialog::doModal()
{
    ending_ = false;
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
    const int first = controls_.radioGroupOf.value(id, 0);
    return controls_.radioGroup.value(first, nullptr);
}

bool TemplateDialog::updateData(bool saveAndValidate)
{
    DataExchange dx(*this, saveAndValidate);
    doDataExchange(dx);
    return !dx.failed();
}

void TemplateDialog::setTimer(int id, int milliseconds)
{
    killTimer(id);
    timers_.insert(id, QObject::startTimer(milliseconds));
}

void TemplateDialog::killTimer(int id)
{
    auto it = timers_.find(id);
    if (it == timers_.end())
        return;
    QObject::killTimer(it.value());
    timers_.erase(it);
}

void TemplateDialog::endDialog(int result)
{
    for (int qtId : timers_)
        QObject::killTimer(qtId);
    timers_.clear();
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

void TemplateDialog::timerEvent(QTimerEvent* event)
{
    for (auto it = timers_.cbegin(); it != timers_.cend(); ++it) {
        if (it.value() == event->timerId()) {
            onTimer(it.key());
            return;
        }
    }
    QDialog::timerEvent(event);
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
