/*
 * Creates one action per command id, forwards each trigger as commandTriggered with that id, and
 * lets watched menus and a repeating timer call refresh, which copies the enabling rule's answers
 * into the actions.
 */
#include "gui/toolkit/command_table.h"

#include <QAction>
#include <QMenu>
#include <QMetaObject>
#include <QTimer>

CommandTable::CommandTable(QObject* parent) : QObject(parent) {}

QAction* CommandTable::add(int id, const QString& text, const QString& status, const QString& tip)
{
    auto* action = new QAction(text, this);
    action->setStatusTip(status);
    // An empty tip falls back to the menu text without its mnemonic mark: "&Open" gives "Open".
    action->setToolTip(tip.isEmpty() ? QString(text).remove(QLatin1Char('&')) : tip);
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] { emit commandTriggered(id); });
    // Adding an id again replaces its map entry, so refresh then reaches only the newer action.
    actions_.insert(id, action);
    return action;
}

void CommandTable::refresh()
{
    if (!enabler_)
        return;
    for (auto it = actions_.cbegin(); it != actions_.cend(); ++it) {
        const bool enabled = enabler_(it.key());
        if (it.value()->isEnabled() != enabled)
            it.value()->setEnabled(enabled);
    }
}

void CommandTable::watchMenu(QMenu* menu)
{
    connect(menu, &QMenu::aboutToShow, this, &CommandTable::refresh);
}

void CommandTable::startIdleRefresh(int milliseconds)
{
    if (!idleTimer_) {
        idleTimer_ = new QTimer(this);
        connect(idleTimer_, &QTimer::timeout, this, &CommandTable::refresh);
    }
    idleTimer_->start(milliseconds);
}

void postCommand(QObject* context, std::function<void(int)> handler, int id)
{
    // The queued call is dropped if context is destroyed before the event loop delivers it.
    QMetaObject::invokeMethod(
        context, [handler = std::move(handler), id] { handler(id); }, Qt::QueuedConnection);
}
