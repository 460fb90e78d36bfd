#pragma once

// Setup → Database…: which database keeps the athletes and trials. An SQLite file, or a
// PostgreSQL URL for a team's server; empty for tensa42.db in the program's home. OK tests the
// connection and keeps the choice only when it works; a password is never taken (the URL is
// kept in the home's settings and shown): it belongs in ~/.pgpass or PGPASSWORD.

#include <QDialog>

class QLabel;
class QLineEdit;

class DatabaseDialog : public QDialog
{
  public:
    DatabaseDialog(const QString& homeDirectory, QWidget* parent = nullptr);

    // Tests the text's database; false (with the reason shown in the dialog) when it fails.
    bool testConnection();
    void accept() override;

    QLineEdit* locationEdit() const { return edit_; }
    QString statusText() const;

  private:
    QString home_;
    QLineEdit* edit_;
    QLabel* status_;
};
