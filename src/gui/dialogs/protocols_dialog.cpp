/*
 * Edits a private copy of the protocol library through two lists, one of protocols and one of
 * batteries. A change goes through the library's own functions, which either apply it or give a
 * reason, and after a success fill() rebuilds both lists from library_. The two form dialogs keep
 * no edited object of their own: protocol() and battery() read the widgets afresh at each call.
 * Adding and editing reopen the form with the user's last entries until the library takes them or
 * the user cancels. Nothing is written to disk here; the caller reads library() afterwards.
 */
#include "gui/dialogs/protocols_dialog.h"

#include "gui/toolkit/message_box.h"
#include "store/protocol_library.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// One test type with the text shown for it. The table below serves both the list's Test column and
// the form's combo box, so a type left out of it shows an empty column and cannot be picked.
struct TestChoice
{
    TestType type;
    const char* text;
};
constexpr TestChoice kTests[] = {
    {TestType::Countermovement, "Countermovement jump"},
    {TestType::Squat, "Squat jump"},
    {TestType::Drop, "Drop jump"},
    {TestType::Hops, "Repeated hops"},
    {TestType::Isometric, "Isometric pull"},
    {TestType::Force, "Force test"},
};

QString testText(TestType type)
{
    for (const TestChoice& c : kTests)
        if (c.type == type)
            return QString::fromLatin1(c.text);
    return {};
}

// A spin box for seconds with one decimal. The range and decimals are set before the value,
// because the box fits the value to them: with a low limit of 0.5, a value of 0.2 becomes 0.5, and
// 1.24 becomes 1.2.
QDoubleSpinBox* seconds(QWidget* parent, double value, double low, double high)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(low, high);
    box->setDecimals(1);
    box->setSingleStep(0.5);
    box->setSuffix(QStringLiteral(" s"));
    box->setValue(value);
    return box;
}

} // namespace

// The library is copied, so the caller's own stays as it was whatever is done here, and Cancel
// needs no undoing.
ProtocolsDialog::ProtocolsDialog(const ProtocolLibrary& library, QWidget* parent)
    : QDialog(parent), library_(library)
{
    setWindowTitle(QStringLiteral("Protocols and batteries"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("&Protocols: how each test's trial is recorded. "
                                                "The built-in ones can be copied, not changed."),
                                 this));
    protocols_ = new QTreeWidget(this);
    protocols_->setObjectName(QStringLiteral("protocolList"));
    protocols_->setHeaderLabels({QStringLiteral("Protocol"), QStringLiteral("Test"),
                                 QStringLiteral("How"), QStringLiteral("Key")});
    protocols_->setRootIsDecorated(false);
    layout->addWidget(protocols_, 2);
    auto* protocolButtons = new QHBoxLayout;
    auto* newProtocol = new QPushButton(QStringLiteral("&New..."), this);
    auto* copyProtocol = new QPushButton(QStringLiteral("&Copy..."), this);
    auto* editProtocol = new QPushButton(QStringLiteral("&Edit..."), this);
    for (QPushButton* b : {newProtocol, copyProtocol, editProtocol})
        protocolButtons->addWidget(b);
    protocolButtons->addStretch(1);
    layout->addLayout(protocolButtons);

    layout->addWidget(new QLabel(QStringLiteral("&Batteries: protocols in order, with the trials "
                                                "each athlete does."),
                                 this));
    batteries_ = new QTreeWidget(this);
    batteries_->setObjectName(QStringLiteral("batteryList"));
    batteries_->setHeaderLabels({QStringLiteral("Battery"), QStringLiteral("Protocols")});
    batteries_->setRootIsDecorated(false);
    layout->addWidget(batteries_, 1);
    auto* batteryButtons = new QHBoxLayout;
    auto* newBattery = new QPushButton(QStringLiteral("Ne&w..."), this);
    auto* copyBattery = new QPushButton(QStringLiteral("C&opy..."), this);
    auto* editBattery = new QPushButton(QStringLiteral("E&dit..."), this);
    for (QPushButton* b : {newBattery, copyBattery, editBattery})
        batteryButtons->addWidget(b);
    batteryButtons->addStretch(1);
    layout->addLayout(batteryButtons);

    auto* remove = new QPushButton(QStringLiteral("&Remove the selected"), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->addButton(remove, QDialogButtonBox::ResetRole);
    layout->addWidget(buttons);

    // New and Copy make the same call. Clearing the selection first is what makes it New: without
    // a selected row, editProtocol starts from a stock protocol instead of the chosen one.
    connect(newProtocol, &QPushButton::clicked, this, [this] {
        protocols_->clearSelection();
        // The local button has the same name as the method and hides it, so this-> is needed to
        // reach the method.
        this->editProtocol(true);
    });
    connect(copyProtocol, &QPushButton::clicked, this, [this] { this->editProtocol(true); });
    connect(editProtocol, &QPushButton::clicked, this, [this] { this->editProtocol(false); });
    connect(protocols_, &QTreeWidget::itemDoubleClicked, this,
            [this] { this->editProtocol(false); });
    connect(newBattery, &QPushButton::clicked, this, [this] {
        batteries_->clearSelection();
        this->editBattery(true);
    });
    connect(copyBattery, &QPushButton::clicked, this, [this] { this->editBattery(true); });
    connect(editBattery, &QPushButton::clicked, this, [this] { this->editBattery(false); });
    connect(batteries_, &QTreeWidget::itemDoubleClicked, this,
            [this] { this->editBattery(false); });
    // One Remove button serves both lists; removeSelected() works out which one is meant.
    connect(remove, &QPushButton::clicked, this, [this] { (void)removeSelected(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    fill();
    resize(820, 560);
}

// Rebuilds both lists, even when only one kind has changed, because the battery rows show protocol
// names and a renamed protocol must show there too. Clearing the lists also drops the selection,
// so a further Edit or Remove needs a new click.
void ProtocolsDialog::fill()
{
    protocols_->clear();
    for (const Protocol& p : library_.protocols) {
        auto* item = new QTreeWidgetItem(
            protocols_, {QString::fromStdString(p.name) +
                             (p.builtIn ? QStringLiteral(" (built in)") : QString()),
                         testText(p.test), QString::fromStdString(protocolSummary(p)),
                         QString::fromStdString(p.key)});
        // The key is the row's link back to the library. The shown name cannot serve, as it may
        // carry the built-in suffix.
        item->setData(0, Qt::UserRole, QString::fromStdString(p.key));
    }
    batteries_->clear();
    for (const Battery& b : library_.batteries) {
        QString items;
        for (const BatteryItem& i : b.items) {
            // A battery holds only protocol keys. The name is looked up for display, and a key the
            // library does not know is shown as it is. Items with 3 and 2 trials of protocols
            // named Jump and Pull read "Jump ×3, Pull ×2".
            const Protocol* p = library_.protocol(i.protocol);
            items += (items.isEmpty() ? QString() : QStringLiteral(", ")) +
                     QStringLiteral("%1 \u00d7%2")
                         .arg(QString::fromStdString(p ? p->name : i.protocol))
                         .arg(i.trials);
        }
        auto* item = new QTreeWidgetItem(
            batteries_, {QString::fromStdString(b.name) +
                             (b.builtIn ? QStringLiteral(" (built in)") : QString()),
                         items});
        item->setData(0, Qt::UserRole, QString::fromStdString(b.key));
    }
    for (QTreeWidget* t : {protocols_, batteries_})
        for (int c = 0; c < t->columnCount(); ++c)
            t->resizeColumnToContents(c);
}

bool ProtocolsDialog::putProtocol(const Protocol& protocol)
{
    QString error;
    // The leading :: picks the free function that changes the library; without it the name would
    // mean this method. On a refusal the reason is shown and the lists are left alone.
    if (!::putProtocol(library_, protocol, error)) {
        messageBox(this, error, MessageIcon::Warning);
        return false;
    }
    fill();
    return true;
}

bool ProtocolsDialog::putBattery(const Battery& battery)
{
    QString error;
    if (!::putBattery(library_, battery, error)) {
        messageBox(this, error, MessageIcon::Warning);
        return false;
    }
    fill();
    return true;
}

bool ProtocolsDialog::removeSelected()
{
    QString error;
    bool done = false;
    // The battery list is asked first, so with a row selected in both lists the battery goes and
    // the protocol stays. A current item may exist without being selected, hence the second test.
    // A refusal by the library and an empty selection end in the same warning below.
    if (QTreeWidgetItem* b = batteries_->currentItem(); b && b->isSelected())
        done = removeBattery(library_, b->data(0, Qt::UserRole).toString().toStdString(), error);
    else if (QTreeWidgetItem* p = protocols_->currentItem(); p && p->isSelected())
        done = removeProtocol(library_, p->data(0, Qt::UserRole).toString().toStdString(), error);
    else
        error = QStringLiteral("Select the protocol or battery to remove.");
    if (!done) {
        messageBox(this, error, MessageIcon::Warning);
        return false;
    }
    fill();
    return true;
}

// Serves New, Copy and Edit. With copy set, the result must have a key of its own, and the start
// is the selected protocol or, with none selected, a stock one. Without copy, a selected protocol
// that is not built in is required.
void ProtocolsDialog::editProtocol(bool copy)
{
    QTreeWidgetItem* item = protocols_->currentItem();
    const Protocol* chosen =
        item && item->isSelected()
            ? library_.protocol(item->data(0, Qt::UserRole).toString().toStdString())
            : nullptr;
    if (!copy && (!chosen || chosen->builtIn)) {
        messageBox(this,
                   chosen ? QStringLiteral("A built-in protocol is not changed: Copy makes one of "
                                           "your own from it.")
                          : QStringLiteral("Select one of your protocols to edit."),
                   MessageIcon::Information);
        return;
    }
    // The form works on a copy, since chosen points into library_, which putProtocol changes. The
    // fallback is dereferenced without a check, so the built-in library must keep a protocol with
    // the key "cmj".
    Protocol p = chosen ? *chosen : *builtInLibrary().protocol("cmj");
    if (copy) {
        // Copying "cmj" suggests "cmj-2". Copying it a second time suggests the same key again,
        // and the check in the loop then asks for another.
        p.key = chosen ? p.key + "-2" : "my-cmj";
        p.name = chosen ? p.name + " (2)" : "My countermovement jump";
    }
    p.builtIn = false;
    // Each round opens a new form filled from p, which holds the last answer, so a refused entry
    // comes back for correction instead of being lost. Cancel or a successful putProtocol ends the
    // loop.
    for (;;) {
        ProtocolEditDialog dlg(p, this);
        if (dlg.exec() != QDialog::Accepted)
            return;
        p = dlg.protocol();
        // Asked only for new and copied protocols. An edited one normally keeps its key, which the
        // library already holds, so the check would refuse every plain edit.
        if (copy && library_.protocol(p.key)) {
            messageBox(this,
                       QStringLiteral("The key '%1' is taken.").arg(QString::fromStdString(p.key)),
                       MessageIcon::Warning);
            continue;
        }
        if (putProtocol(p))
            return;
    }
}

// Follows the same course as editProtocol: New arrives with the selection cleared, Copy with a row
// selected, and Edit refuses built-in batteries.
void ProtocolsDialog::editBattery(bool copy)
{
    QTreeWidgetItem* item = batteries_->currentItem();
    const Battery* chosen =
        item && item->isSelected()
            ? library_.battery(item->data(0, Qt::UserRole).toString().toStdString())
            : nullptr;
    if (!copy && (!chosen || chosen->builtIn)) {
        messageBox(this,
                   chosen ? QStringLiteral("A built-in battery is not changed: Copy makes one of "
                                           "your own from it.")
                          : QStringLiteral("Select one of your batteries to edit."),
                   MessageIcon::Information);
        return;
    }
    // A new battery starts with three trials of "cmj". Its key and name are already its own, so
    // only a copy of a selected battery gets the suffixes below.
    Battery b = chosen ? *chosen : Battery{"my-battery", "My battery", {{"cmj", 3}}, false};
    if (copy && chosen) {
        b.key += "-2";
        b.name += " (2)";
    }
    b.builtIn = false;
    for (;;) {
        BatteryEditDialog dlg(b, library_, this);
        if (dlg.exec() != QDialog::Accepted)
            return;
        b = dlg.battery();
        if (copy && library_.battery(b.key)) {
            messageBox(this,
                       QStringLiteral("The key '%1' is taken.").arg(QString::fromStdString(b.key)),
                       MessageIcon::Warning);
            continue;
        }
        if (putBattery(b))
            return;
    }
}

// The object names given to the widgets are part of the logic: protocol() finds the fields by them
// and uses the results without a null check. A name changed here must be changed there too.
ProtocolEditDialog::ProtocolEditDialog(const Protocol& p, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Protocol"));
    auto* form = new QFormLayout(this);
    auto* key = new QLineEdit(QString::fromStdString(p.key), this);
    key->setObjectName(QStringLiteral("key"));
    auto* name = new QLineEdit(QString::fromStdString(p.name), this);
    name->setObjectName(QStringLiteral("name"));
    auto* test = new QComboBox(this);
    test->setObjectName(QStringLiteral("test"));
    for (const TestChoice& c : kTests)
        test->addItem(QString::fromLatin1(c.text), static_cast<int>(c.type));
    // The combo boxes carry the enum value as item data and are set and read through it, so the
    // order of the entries can change without altering what is stored.
    test->setCurrentIndex(test->findData(static_cast<int>(p.test)));
    auto* box = new QDoubleSpinBox(this);
    box->setObjectName(QStringLiteral("boxHeight"));
    box->setRange(5, kMaxBoxHeightM * 100);
    box->setDecimals(0);
    box->setSuffix(QStringLiteral(" cm"));
    // The protocol holds metres and the form shows centimetres: 0.3 becomes 30. A protocol without
    // a box has 0, and the field then offers 40 in case the test is switched to a drop jump.
    box->setValue(p.boxHeightM > 0 ? p.boxHeightM * 100 : 40);
    auto* end = new QComboBox(this);
    end->setObjectName(QStringLiteral("end"));
    end->addItem(QStringLiteral("when the movement is over"), static_cast<int>(TrialEnd::Movement));
    end->addItem(QStringLiteral("after a duration"), static_cast<int>(TrialEnd::Duration));
    end->addItem(QStringLiteral("after repetitions"), static_cast<int>(TrialEnd::Repetitions));
    end->setCurrentIndex(end->findData(static_cast<int>(p.end)));
    auto* after = seconds(this, p.afterS, 0.5, 10);
    after->setObjectName(QStringLiteral("after"));
    auto* duration = seconds(this, p.durationS, 1, kMaxSafetyLimitS);
    duration->setObjectName(QStringLiteral("duration"));
    auto* repetitions = new QSpinBox(this);
    repetitions->setObjectName(QStringLiteral("repetitions"));
    repetitions->setRange(1, kMaxRepetitions);
    repetitions->setValue(p.repetitions);
    auto* startForce = new QSpinBox(this);
    startForce->setObjectName(QStringLiteral("startForce"));
    startForce->setRange(5, 6000);
    startForce->setSuffix(QStringLiteral(" N"));
    startForce->setValue(p.startForceN);
    auto* safety = seconds(this, p.safetyLimitS, 1, kMaxSafetyLimitS);
    safety->setObjectName(QStringLiteral("safetyLimit"));
    auto* summary = new QLabel(this);
    summary->setWordWrap(true);

    form->addRow(QStringLiteral("&Key (letters, digits, - and _)"), key);
    form->addRow(QStringLiteral("&Name"), name);
    form->addRow(QStringLiteral("&Test"), test);
    form->addRow(QStringLiteral("&Box height"), box);
    form->addRow(QStringLiteral("The recording &ends"), end);
    form->addRow(QStringLiteral("Standing still &after the landing or pull"), after);
    form->addRow(QStringLiteral("&Duration"), duration);
    form->addRow(QStringLiteral("&Repetitions"), repetitions);
    form->addRow(QStringLiteral("&Start force (force tests, the drop's contact)"), startForce);
    form->addRow(QStringLiteral("Safety &limit"), safety);
    form->addRow(summary);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);

    // The start follows the test: a drop jump from the box, a force test at its start force,
    // the others on the plate with the weighing.
    auto update = [=, this] {
        // Runs after each change and reads the whole form through protocol(), so the enabled
        // fields and the summary follow the same rules as the result. A disabled field keeps its
        // value. When the protocol has a problem, the reason takes the place of the summary.
        const Protocol now = protocol();
        box->setEnabled(now.test == TestType::Drop);
        after->setEnabled(now.end == TrialEnd::Movement);
        duration->setEnabled(now.end == TrialEnd::Duration);
        repetitions->setEnabled(now.end == TrialEnd::Repetitions);
        startForce->setEnabled(now.start != TrialStart::OnPlate);
        const std::string problem = protocolProblem(now);
        summary->setText(QString::fromStdString(problem.empty() ? protocolSummary(now)
                                                                : "Cannot be used: " + problem));
    };
    // The slots copy the lambda with its widget pointers, so they still work once the constructor
    // has returned.
    for (QLineEdit* e : {key, name})
        connect(e, &QLineEdit::textChanged, this, update);
    for (QComboBox* c : {test, end})
        connect(c, &QComboBox::currentIndexChanged, this, update);
    for (QDoubleSpinBox* s : {box, after, duration, safety})
        connect(s, &QDoubleSpinBox::valueChanged, this, update);
    for (QSpinBox* s : {repetitions, startForce})
        connect(s, &QSpinBox::valueChanged, this, update);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // The same check as in the summary, made again because OK stays enabled while there is a
        // problem. On failure the form stays open with its entries. A key already taken is not
        // seen here but by editProtocol, after the form has closed.
        const std::string problem = protocolProblem(protocol());
        if (!problem.empty()) {
            messageBox(this,
                       QString::fromStdString("This protocol cannot be used: " + problem + "."),
                       MessageIcon::Warning);
            return;
        }
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The fields were filled before the signals were connected, so the first state has to be
    // worked out by hand.
    update();
}

// Builds a new protocol from the fields. What the form has no field for, such as builtIn, keeps
// the default of Protocol.
Protocol ProtocolEditDialog::protocol() const
{
    Protocol p;
    p.key = findChild<QLineEdit*>(QStringLiteral("key"))->text().trimmed().toStdString();
    p.name = findChild<QLineEdit*>(QStringLiteral("name"))->text().trimmed().toStdString();
    p.test =
        static_cast<TestType>(findChild<QComboBox*>(QStringLiteral("test"))->currentData().toInt());
    // The start is not the user's choice but follows from the test: repeated hops, for example,
    // start on the plate.
    p.start = p.test == TestType::Drop    ? TrialStart::FromBox
              : p.test == TestType::Force ? TrialStart::StartForce
                                          : TrialStart::OnPlate;
    // Centimetres back to metres, 40 to 0.4. Other tests store 0 even though the disabled field
    // still shows a height.
    p.boxHeightM = p.test == TestType::Drop
                       ? findChild<QDoubleSpinBox*>(QStringLiteral("boxHeight"))->value() / 100.0
                       : 0.0;
    p.end =
        static_cast<TrialEnd>(findChild<QComboBox*>(QStringLiteral("end"))->currentData().toInt());
    // Duration, repetitions and the rest are read whatever end is chosen, so values in disabled
    // fields are stored too and reappear when the protocol is edited again.
    p.afterS = findChild<QDoubleSpinBox*>(QStringLiteral("after"))->value();
    p.durationS = findChild<QDoubleSpinBox*>(QStringLiteral("duration"))->value();
    p.repetitions = findChild<QSpinBox*>(QStringLiteral("repetitions"))->value();
    p.startForceN = findChild<QSpinBox*>(QStringLiteral("startForce"))->value();
    p.safetyLimitS = findChild<QDoubleSpinBox*>(QStringLiteral("safetyLimit"))->value();
    return p;
}

// The library is held by reference and must outlive the dialog. editBattery passes its own and
// waits in exec(), so it stays unchanged while the form is open.
BatteryEditDialog::BatteryEditDialog(const Battery& b, const ProtocolLibrary& library,
                                     QWidget* parent)
    : QDialog(parent), library_(library)
{
    setWindowTitle(QStringLiteral("Battery"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* key = new QLineEdit(QString::fromStdString(b.key), this);
    key->setObjectName(QStringLiteral("key"));
    auto* name = new QLineEdit(QString::fromStdString(b.name), this);
    name->setObjectName(QStringLiteral("name"));
    form->addRow(QStringLiteral("&Key"), key);
    form->addRow(QStringLiteral("&Name"), name);
    layout->addLayout(form);
    auto* table = new QTableWidget(0, 2, this);
    table->setObjectName(QStringLiteral("items"));
    table->setHorizontalHeaderLabels({QStringLiteral("Protocol"), QStringLiteral("Trials")});
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(table, 1);
    // Appends one row with its two widgets; the first fill, the Add button and Move up all use it.
    // The combo box shows protocol names and carries their keys. An item whose key is not in the
    // library leaves the box without a selection.
    auto addRow = [this, table](const BatteryItem& item) {
        const int row = table->rowCount();
        table->insertRow(row);
        auto* protocol = new QComboBox(table);
        for (const Protocol& p : library_.protocols)
            protocol->addItem(QString::fromStdString(p.name), QString::fromStdString(p.key));
        protocol->setCurrentIndex(protocol->findData(QString::fromStdString(item.protocol)));
        auto* trials = new QSpinBox(table);
        trials->setRange(1, kMaxBatteryTrials);
        // A count below 1 becomes 1, and the spin box holds a larger one to kMaxBatteryTrials.
        trials->setValue(std::max(1, item.trials));
        table->setCellWidget(row, 0, protocol);
        table->setCellWidget(row, 1, trials);
    };
    for (const BatteryItem& item : b.items)
        addRow(item);
    auto* rows = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("&Add a protocol"), this);
    auto* remove = new QPushButton(QStringLiteral("&Remove the row"), this);
    auto* up = new QPushButton(QStringLiteral("Move &up"), this);
    rows->addWidget(add);
    rows->addWidget(remove);
    rows->addWidget(up);
    rows->addStretch(1);
    layout->addLayout(rows);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    // The lambda is captured by value, since the local one is gone when the button is clicked.
    connect(add, &QPushButton::clicked, this, [addRow] { addRow({"cmj", 1}); });
    connect(remove, &QPushButton::clicked, this, [table] {
        // The current row is -1 when no cell is current, and then nothing is removed.
        if (table->currentRow() >= 0)
            table->removeRow(table->currentRow());
    });
    // The rows consist of cell widgets, so the table is read out, reordered and built again rather
    // than having two rows exchanged. With row 2 current, items 2 and 1 change places and row 1
    // becomes current, so repeated clicks keep moving the same item. The top row, or no row at
    // all, does nothing.
    connect(up, &QPushButton::clicked, this, [this, table, addRow] {
        const int row = table->currentRow();
        if (row <= 0)
            return;
        Battery now = battery();
        // Row numbers serve as item indexes. This holds because addRow gives each row both
        // widgets, so battery() skips none.
        std::swap(now.items[static_cast<size_t>(row)], now.items[static_cast<size_t>(row - 1)]);
        table->setRowCount(0);
        for (const BatteryItem& item : now.items)
            addRow(item);
        table->setCurrentCell(row - 1, 0);
    });
    // As in the protocol form, a battery with a problem keeps the dialog open and tells the
    // reason.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        const std::string problem = batteryProblem(battery(), library_);
        if (!problem.empty()) {
            messageBox(this,
                       QString::fromStdString("This battery cannot be used: " + problem + "."),
                       MessageIcon::Warning);
            return;
        }
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(520, 420);
}

// Reads the rows from top to bottom, which makes the table's order the order of the battery. A row
// lacking either widget would be left out, and an empty table gives a battery without items.
Battery BatteryEditDialog::battery() const
{
    Battery b;
    b.key = findChild<QLineEdit*>(QStringLiteral("key"))->text().trimmed().toStdString();
    b.name = findChild<QLineEdit*>(QStringLiteral("name"))->text().trimmed().toStdString();
    auto* table = findChild<QTableWidget*>(QStringLiteral("items"));
    for (int row = 0; row < table->rowCount(); ++row) {
        auto* protocol = qobject_cast<QComboBox*>(table->cellWidget(row, 0));
        auto* trials = qobject_cast<QSpinBox*>(table->cellWidget(row, 1));
        if (protocol && trials)
            b.items.push_back({protocol->currentData().toString().toStdString(), trials->value()});
    }
    return b;
}
