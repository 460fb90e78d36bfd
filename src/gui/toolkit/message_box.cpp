#include "gui/toolkit/message_box.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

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

// Modal to its owner like the dialogs, and wide enough for its caption: a box sized to a short
// text would cut the caption in the title bar.
int runBox(QMessageBox& box)
{
    box.setWindowModality(box.parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
    // Room for the window manager's buttons beside the caption.
    const int width = title.horizontalAdvance(box.windowTitle()) + 160;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return box.exec();
}

} // namespace

void messageBox(QWidget* parent, const QString& text, MessageIcon icon)
{
    QMessageBox box(toQt(icon), QString::fromLatin1(kMessageBoxCaption), text, QMessageBox::Ok,
                    ownerFor(parent));
    runBox(box);
}

MessageAnswer askYesNo(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(kMessageBoxCaption), text,
                    QMessageBox::Yes | QMessageBox::No, ownerFor(parent));
    return runBox(box) == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

int askChoice(QWidget* parent, const QString& text, const QStringList& choices,
              const QString& cancel)
{
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(kMessageBoxCaption), text,
                    QMessageBox::NoButton, ownerFor(parent));
    QList<QAbstractButton*> buttons;
    for (const QString& choice : choices)
        buttons << box.addButton(choice, QMessageBox::AcceptRole);
    QAbstractButton* no = box.addButton(cancel, QMessageBox::RejectRole);
    box.setEscapeButton(no);
    if (!buttons.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons.front()));
    runBox(box);
    return static_cast<int>(buttons.indexOf(box.clickedButton()));
}
