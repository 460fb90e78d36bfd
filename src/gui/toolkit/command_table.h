#pragma once

// Command ids bound to actions. One QAction per id serves the menu item, the toolbar button
// and the keyboard accelerator; the enabling rule is asked for every id before a menu shows and
// while the program is idle, so menu and toolbar always agree with the program's state.

#include <QMap>
#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QTimer;

class CommandTable : public QObject
{
    Q_OBJECT

  public:
    explicit CommandTable(QObject* parent = nullptr);

    // status: shown in the status bar while the item is highlighted; tip: the tooltip.
    QAction* add(int id, const QString& text, const QString& status, const QString& tip);
    QAction* action(int id) const { return actions_.value(id, nullptr); }
    QList<int> ids() const { return actions_.keys(); }

    using Enabler = std::function<bool(int id)>;
    void setEnabler(Enabler enabler) { enabler_ = std::move(enabler); }

    // Asks the enabling rule for every command now.
    void refresh();
    // Refreshes before the menu shows.
    void watchMenu(QMenu* menu);
    // Refreshes periodically while the event loop idles.
    void startIdleRefresh(int milliseconds = 100);

  signals:
    void commandTriggered(int id);

  private:
    QMap<int, QAction*> actions_;
    Enabler enabler_;
    QTimer* idleTimer_ = nullptr;
};

// Runs handler(id) from the event loop once the current handler has returned, as posting a
// command message to a window does.
void postCommand(QObject* context, std::function<void(int)> handler, int id);
