#pragma once

// Answers the message boxes that pop up during a widget test and keeps their texts, so that a
// test can drive a modal dialog and check what the operator was told.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

#include <functional>

class MessageBoxAnswerer : public QObject
{
  public:
    // button: the standard button to press (OK, Yes, No).
    explicit MessageBoxAnswerer(QMessageBox::StandardButton button = QMessageBox::Ok)
        : button_(button)
    {
        connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start(10);
    }

    QStringList texts;
    QStringList captions;

  private:
    void poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        texts << box->text();
        captions << box->windowTitle();
        QAbstractButton* b = box->button(button_);
        if (!b)
            b = box->buttons().value(0);
        b->click();
    }

    QMessageBox::StandardButton button_;
    QTimer timer_;
};

// Cancels a modal dialog of that object name whenever one comes up, and notes it: a test that
// expects none fails instead of waiting. For as long as it lives.
class DialogCanceller : public QObject
{
  public:
    explicit DialogCanceller(const char* objectName) : name_(QLatin1String(objectName))
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dlg != nullptr && dlg->isVisible() && dlg->objectName() == name_) {
                seen = true;
                dlg->reject();
            }
        });
        timer_.start(10);
    }

    bool seen = false;

  private:
    QString name_;
    QTimer timer_;
};

// Runs step on the modal dialog once it is up (polling, as the dialog opens inside exec()).
inline void whenModal(std::function<void(QWidget*)> step)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || qobject_cast<QMessageBox*>(w) || !w->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        step(w);
    });
    timer->start(10);
}

// Processes events until done() holds or about ten seconds have passed.
inline bool waitUntil(const std::function<bool()>& done, int milliseconds = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Types name (a path, or a name in the dialog's folder) into a file dialog's name box and
// presses its accept button, as a user does; the dialog's own checks run. Selecting the file in a
// folder the dialog is still reading would race with the reading. False, with the dialog closed
// by Cancel, when it does not take the name, so a test fails instead of hanging.
inline bool typeIntoFileDialog(QFileDialog* dlg, const QString& name)
{
    auto* nameEdit = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (nameEdit == nullptr) {
        dlg->reject();
        return false;
    }
    nameEdit->setText(name);
    static_cast<QDialog*>(dlg)->accept();
    if (!dlg->isVisible())
        return true;
    dlg->reject();
    return false;
}
