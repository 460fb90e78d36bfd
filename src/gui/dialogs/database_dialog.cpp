/*
 * Takes a database location as text, tries it through the store and records it in the home. Test
 * and OK share startTest, which parses the text, starts a probe and locks both buttons. The
 * probe's callback unlocks them, shows the result, emits tested() and, for OK, goes on to keep().
 * Only keep() closes the dialog as accepted, so chosen() carries a choice only after that.
 */
#include "gui/dialogs/database_dialog.h"

#include "gui/features/program_store.h"
#include "store/store_home.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

DatabaseDialog::DatabaseDialog(ProgramStore& store, QWidget* parent)
    : QDialog(parent), store_(store), edit_(new QLineEdit(this)), status_(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Database"));
    const QString home = store_.home().directory;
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
    edit_->setText(configuredDatabase(home));
    // The placeholder shows the location that an empty field stands for.
    edit_->setPlaceholderText(defaultDatabaseLocation(home).text);
    layout->addWidget(edit_);
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);
    status_->setMinimumHeight(status_->fontMetrics().lineSpacing() * 3);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(status_);

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    test_ = buttons->addButton(QStringLiteral("&Test"), QDialogButtonBox::ActionRole);
    test_->setObjectName(QStringLiteral("test"));
    connect(test_, &QPushButton::clicked, this, [this] { (void)testConnection(); });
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
    return startTest(false);
}

// OK does not close the dialog here. It closes later, when the probe's callback reaches keep().
void DatabaseDialog::accept()
{
    (void)startTest(true);
}

bool DatabaseDialog::startTest(bool keepWhenUsable)
{
    // Disabled buttons stop only clicks. testConnection() and accept() can also be called from
    // code, and a second probe must not start beside a running one.
    if (testing_)
        return false;
    const QString text = edit_->text().trimmed();
    DatabaseLocation location;
    QString error;
    if (text.isEmpty())
        location = defaultDatabaseLocation(store_.home().directory);
    else if (!parseDatabaseLocation(text, location, error)) {
        status_->setText(error);
        return false;
    }
    // The callback outlives this call, so it holds its own copy of the location. It must run after
    // probe() has returned: the busy state is set below, and a callback run inside probe() would
    // have its unlocking undone.
    const bool asked =
        store_.probe(location, this, [this, location, keepWhenUsable](const DatabaseProbe& probe) {
            testing_ = false;
            test_->setEnabled(true);
            ok_->setEnabled(true);
            unsetCursor();
            // A missing database still counts as usable, so OK keeps a location whose file does
            // not exist yet.
            if (!probe.usable)
                status_->setText(probe.message);
            else if (probe.missing)
                status_->setText(QStringLiteral("No database there yet: the first save makes %1")
                                     .arg(location.text));
            else
                status_->setText(QStringLiteral("Connected: %1 athletes in %2")
                                     .arg(probe.athletes)
                                     .arg(location.text));
            // Listeners hear the result before keep() runs, so chosen() still has its earlier
            // value at that moment.
            emit tested(probe.usable);
            if (probe.usable && keepWhenUsable)
                keep(location);
        });
    if (!asked) {
        status_->setText(QStringLiteral("There is no home to keep a database choice in."));
        return false;
    }
    testing_ = true;
    test_->setEnabled(false);
    ok_->setEnabled(false);
    setCursor(Qt::BusyCursor);
    status_->setText(QStringLiteral("Connecting to %1…").arg(location.text));
    return true;
}

// Stores the field's text, empty for the default, and closes. If storing fails, the error is
// shown, the dialog stays open and chosen_ is unchanged.
void DatabaseDialog::keep(const DatabaseLocation& location)
{
    QString error;
    const QString text = edit_->text().trimmed();
    if (!setConfiguredDatabase(store_.home().directory, text, error)) {
        status_->setText(error);
        return;
    }
    chosen_ = location;
    chosenConfigured_ = !text.isEmpty();
    // The base class's accept() is named outright, because this class's own would start another
    // test.
    QDialog::accept();
}
