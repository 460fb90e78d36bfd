#pragma once

// A modal dialog built from a template: controls by id, data exchange, window timers and the
// OK/Cancel behaviour of the window system's dialogs (Enter presses the default button, Esc
// and the close box mean Cancel).

#include "gui/toolkit/control_builder.h"
#include "gui/toolkit/data_exchange.h"
#include "gui/toolkit/dialog_template.h"
#include "gui/toolkit/window_timers.h"

#include <QDialog>

class TemplateDialog : public QDialog
{
    Q_OBJECT

  public:
    explicit TemplateDialog(const DialogTemplate& tpl, QWidget* parent = nullptr);
    ~TemplateDialog() override;

    // Runs the dialog modally; returns kIdOk or kIdCancel.
    int runModal();

    QWidget* item(int id) const;
    template <class W> W* itemAs(int id) const { return qobject_cast<W*>(item(id)); }
    void enableItem(int id, bool enable);
    void setItemText(int id, const QString& text);
    QString itemText(int id) const;
    // The radio group that contains the button id, or nullptr.
    class QButtonGroup* radioGroup(int id) const;

    // Loads (false) or saves and validates (true); false when validation failed.
    bool updateData(bool saveAndValidate = true);

    // Window timers: a timer id chosen by the caller, restarted if it runs already.
    void setWindowTimer(int id, int milliseconds) { timers_.set(id, milliseconds); }
    void killWindowTimer(int id) { timers_.kill(id); }
    bool timerRunning(int id) const { return timers_.running(id); }

    void endDialog(int result);

  protected:
    // Called once before the dialog is first shown; the default loads the data. Returning
    // true lets the builder put the focus on the first control; false means the handler did.
    virtual bool onInitDialog();
    virtual void doDataExchange(DataExchange& dx);
    virtual void onOK();
    virtual void onCancel();
    virtual void onTimer(int id);
    // Any button other than OK and Cancel, by control id.
    virtual void onCommand(int id);

    void showEvent(QShowEvent* event) override;
    void done(int r) override;

  private:
    BuiltControls controls_;
    WindowTimers timers_;
    bool initialised_ = false;
    bool ending_ = false;
};
