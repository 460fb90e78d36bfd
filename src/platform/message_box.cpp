#include "platform/message_box.h"

#include <QApplication>
#include <QMessageBox>

namespace {

QMessageBox::Icon toQt(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::None:
        return QMessageBox::NoIcon;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QWidget* ownerFor(QWidget* parent)
{
    if (parent)
        return parent->window();
    return QApplication::activeWindow();
}

} // namespace

void messageBox(QWidget* parent, const QString& text, MessageIcon icon)
{
    QMessageBox box(toQt(icon), QString::fromLatin1(kMessageBoxCaption), text, QMessageBox::Ok,
                    ownerFor(parent));
    box.exec();
}

MessageAnswer askYesNo(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(kMessageBoxCaption), text,
                    QMessageBox::Yes | QMessageBox::No, ownerFor(parent));
    return box.exec() == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}
