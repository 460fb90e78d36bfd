#pragma once

// Exercise → Protocols…: the protocols of a testing day and the batteries that order them. The
// built-in ones are shown and can be copied, never changed; the user's are added, edited and
// removed here (a protocol a battery uses stays until the battery lets go of it). OK hands back
// the library; the caller keeps it in the home.

#include "core/measurement/protocol.h"

#include <QDialog>

class QTreeWidget;

class ProtocolsDialog : public QDialog
{
    Q_OBJECT

  public:
    explicit ProtocolsDialog(const ProtocolLibrary& library, QWidget* parent = nullptr);

    const ProtocolLibrary& library() const { return library_; }
    QTreeWidget* protocolList() const { return protocols_; }
    QTreeWidget* batteryList() const { return batteries_; }

    // What the buttons do once their dialogs are answered; false, with the reason told.
    bool putProtocol(const Protocol& protocol);
    bool putBattery(const Battery& battery);
    bool removeSelected();

  private:
    void fill();
    void editProtocol(bool copy);
    void editBattery(bool copy);

    ProtocolLibrary library_;
    QTreeWidget* protocols_ = nullptr;
    QTreeWidget* batteries_ = nullptr;
};

// The form of one protocol; OK only for a protocol that can be used.
class ProtocolEditDialog : public QDialog
{
    Q_OBJECT

  public:
    ProtocolEditDialog(const Protocol& protocol, QWidget* parent = nullptr);
    Protocol protocol() const;
};

// The form of one battery: its protocols in order with the trials of each.
class BatteryEditDialog : public QDialog
{
    Q_OBJECT

  public:
    BatteryEditDialog(const Battery& battery, const ProtocolLibrary& library,
                      QWidget* parent = nullptr);
    Battery battery() const;

  private:
    const ProtocolLibrary& library_;
};
