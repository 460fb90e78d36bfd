#pragma once

// Setup → Database…: which database keeps the athletes and trials. An SQLite file, or a
// PostgreSQL URL for a team's server; empty for tensa42.db in the program's home. OK tests the
// connection and keeps the choice only when it works; a password is never taken (the URL is
// kept in the home's settings and shown): it belongs in ~/.pgpass or PGPASSWORD. The test runs
// on the program's store worker: a server that does not answer never freezes the dialog, and
// nothing is created by it (a new SQLite file is made by the first save).

#include "store/database_location.h"

#include <QDialog>

class ProgramStore;
class QLabel;
class QLineEdit;
class QPushButton;

class DatabaseDialog : public QDialog
{
    Q_OBJECT

  public:
    DatabaseDialog(ProgramStore& store, QWidget* parent = nullptr);

    // Tests the text's database; the answer shows in the dialog and comes with tested().
    // False when the text cannot be a database (said at once) or a test is running.
    bool testConnection();
    // Tests, and keeps the choice and closes once the test succeeds.
    void accept() override;

    // The database kept by OK, and whether it was chosen (not the home's default file).
    const DatabaseLocation& chosen() const { return chosen_; }
    bool chosenConfigured() const { return chosenConfigured_; }

    QLineEdit* locationEdit() const { return edit_; }
    QString statusText() const;
    // A test is running.
    [[nodiscard]] bool testing() const { return testing_; }

  signals:
    void tested(bool usable);

  private:
    bool startTest(bool keepWhenUsable);
    void keep(const DatabaseLocation& location);

    ProgramStore& store_;
    QLineEdit* edit_;
    QLabel* status_;
    QPushButton* test_ = nullptr;
    QPushButton* ok_ = nullptr;
    bool testing_ = false;
    DatabaseLocation chosen_;
    bool chosenConfigured_ = false;
};
