#include "gui/dialogs/database_dialog.h"

#include "store/athlete_store.h"
#include "store/store_home.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

DatabaseDialog::DatabaseDialog(const QString& homeDirectory, QWidget* parent)
    : QDialog(parent), home_(homeDirectory), edit_(new QLineEdit(this)), status_(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Database"));
    auto* layout = new QVBoxLayout(this);
    // Lines broken by hand: a word-wrapped label gets too little height in a dialog's layout.
    auto* help = new QLabel(
        QStringLiteral("Athletes and trials are kept in an SQLite file on this computer,\n"
                       "or on a team's PostgreSQL server:\n"
                       "    postgresql://USER@HOST[:PORT]/DATABASE\n"
                       "Leave the field empty for tensa42.db in the program's folder.\n"
                       "A password belongs in ~/.pgpass or PGPASSWORD, never here."),
        this);
    layout->addWidget(help);
    auto* label = new QLabel(QStringLiteral("&Database:"), this);
    label->setBuddy(edit_);
    layout->addWidget(label);
    edit_->setObjectName(QStringLiteral("location"));
    edit_->setMinimumWidth(420);
    edit_->setText(configuredDatabase(home_));
    edit_->setPlaceholderText(defaultDatabaseLocation(home_).text);
    layout->addWidget(edit_);
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);
    status_->setMinimumHeight(status_->fontMetrics().lineSpacing() * 3);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(status_);

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    QPushButton* test = buttons->addButton(QStringLiteral("&Test"), QDialogButtonBox::ActionRole);
    test->setObjectName(QStringLiteral("test"));
    connect(test, &QPushButton::clicked, this, [this] { (void)testConnection(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &DatabaseDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DatabaseDialog::reject);
    layout->addWidget(buttons);
    if (!qEnvironmentVariableIsEmpty(kDatabaseVariable))
        status_->setText(QStringLiteral("The environment variable %1 chooses the database while "
                                        "it is set: %2")
                             .arg(QString::fromLatin1(kDatabaseVariable),
                                  qEnvironmentVariable(kDatabaseVariable)));
}

QString DatabaseDialog::statusText() const
{
    return status_->text();
}

bool DatabaseDialog::testConnection()
{
    const QString text = edit_->text().trimmed();
    DatabaseLocation location;
    QString error;
    if (text.isEmpty())
        location = defaultDatabaseLocation(home_);
    else if (!parseDatabaseLocation(text, location, error)) {
        status_->setText(error);
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    AthleteStore store;
    const bool ok = store.open(location);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        status_->setText(store.error());
        return false;
    }
    status_->setText(QStringLiteral("Connected: %1 athletes in %2")
                         .arg(store.athletes().size())
                         .arg(location.text));
    return true;
}

void DatabaseDialog::accept()
{
    if (!testConnection())
        return;
    QString error;
    if (!setConfiguredDatabase(home_, edit_->text().trimmed(), error)) {
        status_->setText(error);
        return;
    }
    QDialog::accept();
}
