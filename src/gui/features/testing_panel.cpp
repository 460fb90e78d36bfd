#include "gui/features/testing_panel.h"

#include "core/render/athlete_pages.h"
#include "store/athlete_names.h"
#include "store/store_text.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QFont scaled(const QFont& base, double factor, bool bold)
{
    QFont f = base;
    f.setPointSizeF(base.pointSizeF() * factor);
    f.setBold(bold);
    return f;
}

QString styleOf(Rgb c)
{
    return QStringLiteral("background-color: rgb(%1, %2, %3); padding: 1px 6px;")
        .arg(c.r)
        .arg(c.g)
        .arg(c.b);
}

} // namespace

ResultCard::ResultCard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("resultCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    title_ = new QLabel(this);
    title_->setFont(scaled(font(), 1.1, true));
    title_->setWordWrap(true);
    layout->addWidget(title_);
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(4);
    layout->addLayout(rowsLayout_);
    flags_ = new QLabel(this);
    flags_->setObjectName(QStringLiteral("resultFlags"));
    flags_->setWordWrap(true);
    flags_->setTextFormat(Qt::PlainText);
    layout->addWidget(flags_);
    clear();
}

void ResultCard::clear()
{
    card_ = {};
    // Gone at once, so the next card's rows never stand over the last one's.
    for (QWidget* w : rows_)
        delete w;
    rows_.clear();
    values_.clear();
    changes_.clear();
    title_->setText(QStringLiteral("No trial yet"));
    flags_->clear();
    flags_->setStyleSheet(QString());
}

void ResultCard::showCard(const TrialCard& card, const QString& title)
{
    clear();
    card_ = card;
    title_->setText(title);
    // Each metric: its name and value in large type, and below them its change against the
    // baseline on the colour of the change, over as many lines as it needs, so the narrow panel
    // shows both whole.
    const bool untrusted = !card.instruction.empty();
    const QFont large = scaled(font(), 1.6, true);
    const QFont small = scaled(font(), 0.9, false);
    for (const CardValue& v : card.values) {
        auto* row = new QWidget(this);
        auto* rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(1);
        auto* top = new QHBoxLayout;
        auto* label = new QLabel(QString::fromStdString(v.label), row);
        label->setWordWrap(true);
        auto* value = new QLabel(
            untrusted ? QStringLiteral("\u2013") : QString::fromStdString(cardValueText(v)), row);
        value->setFont(large);
        // Room for the descenders of "W/kg" and "ms" whatever the layout has to spare.
        value->setMinimumHeight(QFontMetrics(large).height());
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        top->addWidget(label, 1);
        top->addWidget(value);
        auto* change = new QLabel(untrusted ? QStringLiteral("not weighed")
                                            : QString::fromStdString(cardChangeText(v)),
                                  row);
        change->setWordWrap(true);
        change->setFont(small);
        change->setStyleSheet(styleOf(::changeColour(v.change.mark)));
        rowLayout->addLayout(top);
        rowLayout->addWidget(change);
        rowsLayout_->addWidget(row);
        rows_.push_back(row);
        values_.push_back(value);
        changes_.push_back(change);
    }
    if (untrusted) {
        flags_->setText(QStringLiteral("\u26a0 ") + QString::fromStdString(card.instruction));
        flags_->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold;"));
    } else if (card.flags.empty()) {
        flags_->setText(QStringLiteral("No quality flags."));
        flags_->setStyleSheet(QStringLiteral("color: #006000;"));
    } else {
        QString text;
        for (const std::string& f : card.flags)
            text += (text.isEmpty() ? QString() : QStringLiteral("\n")) +
                    QStringLiteral("\u26a0 ") + QString::fromStdString(f);
        flags_->setText(text);
        flags_->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold;"));
    }
}

QStringList ResultCard::valueTexts() const
{
    QStringList texts;
    for (const QLabel* l : values_)
        texts << l->text();
    return texts;
}

QStringList ResultCard::changeTexts() const
{
    QStringList texts;
    for (const QLabel* l : changes_)
        texts << l->text();
    return texts;
}

void ResultCard::markRedone()
{
    if (!title_->text().endsWith(QStringLiteral(" (redone)")))
        title_->setText(title_->text() + QStringLiteral(" (redone)"));
}

QString ResultCard::flagText() const
{
    return flags_->text();
}

QColor ResultCard::changeColour(int row) const
{
    if (row < 0 || row >= static_cast<int>(card_.values.size()))
        return {};
    const Rgb c = ::changeColour(card_.values[static_cast<size_t>(row)].change.mark);
    return QColor(c.r, c.g, c.b);
}

TestingPanel::TestingPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("testingPanel"));
    // Packed for a 1366 × 768 screen: the card of a pull, with its flags, fits without
    // scrolling under the curve graph's two-row bar.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(4);

    auto* searchRow = new QHBoxLayout;
    auto* athletes = new QLabel(QStringLiteral("&Athletes"), this);
    athletes->setFont(scaled(font(), 1.0, true));
    searchRow->addWidget(athletes);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("testingSearch"));
    search_->setPlaceholderText(QStringLiteral("Search (Ctrl+F)"));
    search_->setClearButtonEnabled(true);
    searchRow->addWidget(search_, 1);
    auto* add = new QPushButton(QStringLiteral("New... (Ctrl+N)"), this);
    add->setToolTip(QStringLiteral("A new athlete"));
    add->setFocusPolicy(Qt::NoFocus);
    searchRow->addWidget(add);
    layout->addLayout(searchRow);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("testingRoster"));
    // The roster gives up its room first, down to three names: the card below it matters
    // during the trial.
    list_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    list_->setMinimumHeight(list_->fontMetrics().lineSpacing() * 3 + 2 * list_->frameWidth() + 6);
    athletes->setBuddy(list_);
    layout->addWidget(list_, 1);

    auto* batteryRow = new QHBoxLayout;
    auto* batteryLabel = new QLabel(QStringLiteral("&Battery"), this);
    battery_ = new QComboBox(this);
    battery_->setObjectName(QStringLiteral("testingBattery"));
    battery_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    batteryLabel->setBuddy(battery_);
    batteryRow->addWidget(batteryLabel);
    batteryRow->addWidget(battery_, 1);
    layout->addLayout(batteryRow);

    next_ = new QLabel(this);
    next_->setObjectName(QStringLiteral("testingNext"));
    next_->setFont(scaled(font(), 1.25, true));
    next_->setWordWrap(true);
    layout->addWidget(next_);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("testingStatus"));
    status_->setFont(scaled(font(), 1.1, false));
    status_->setWordWrap(true);
    layout->addWidget(status_);

    card_ = new ResultCard(this);
    layout->addWidget(card_);

    auto* buttons = new QHBoxLayout;
    accept_ = new QPushButton(QStringLiteral("Accept (Space)"), this);
    redo_ = new QPushButton(QStringLiteral("Redo (R)"), this);
    nextButton_ = new QPushButton(QStringLiteral("Next (N)"), this);
    stop_ = new QPushButton(QStringLiteral("Stop (Esc)"), this);
    for (QPushButton* b : {accept_, redo_, nextButton_, stop_}) {
        // The keys stay with the roster: a button never takes them.
        b->setFocusPolicy(Qt::NoFocus);
        buttons->addWidget(b);
    }
    accept_->setDefault(true);
    layout->addLayout(buttons);
    hint_ = new QLabel(this);
    hint_->setObjectName(QStringLiteral("testingHint"));
    hint_->setFont(scaled(font(), 0.9, false));
    hint_->setWordWrap(true);
    hint_->setStyleSheet(QStringLiteral("color: #505050;"));
    layout->addWidget(hint_);

    auto* footer = new QHBoxLayout;
    day_ = new QLabel(this);
    day_->setObjectName(QStringLiteral("testingDayCount"));
    // Over two lines rather than wider than the dock: "(and 2 redone, 1 excluded)".
    day_->setWordWrap(true);
    auto* board = new QPushButton(QStringLiteral("Day board... (Ctrl+B)"), this);
    auto* protocols = new QPushButton(QStringLiteral("Protocols..."), this);
    board->setFocusPolicy(Qt::NoFocus);
    protocols->setFocusPolicy(Qt::NoFocus);
    footer->addWidget(day_, 1);
    footer->addWidget(board);
    footer->addWidget(protocols);
    layout->addLayout(footer);

    connect(add, &QPushButton::clicked, this, &TestingPanel::newAthleteRequested);
    connect(accept_, &QPushButton::clicked, this, &TestingPanel::armRequested);
    connect(redo_, &QPushButton::clicked, this, &TestingPanel::redoRequested);
    connect(nextButton_, &QPushButton::clicked, this, &TestingPanel::nextRequested);
    connect(stop_, &QPushButton::clicked, this, &TestingPanel::cancelRequested);
    connect(board, &QPushButton::clicked, this, &TestingPanel::boardRequested);
    connect(protocols, &QPushButton::clicked, this, &TestingPanel::protocolsRequested);
    connect(search_, &QLineEdit::textChanged, this, [this] { applySearch(); });
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < static_cast<int>(athletes_.size()))
            emit athleteChanged(athletes_[static_cast<size_t>(row)].id);
    });
    connect(battery_, &QComboBox::currentIndexChanged, this, [this] { emit batteryChanged(); });
    for (QWidget* w : {static_cast<QWidget*>(list_), static_cast<QWidget*>(battery_),
                       static_cast<QWidget*>(search_)})
        w->installEventFilter(this);
    setDayCount(QStringLiteral("Today: 0 trials"));
}

void TestingPanel::setRoster(const std::vector<AthleteRecord>& athletes, int64_t select)
{
    const int64_t keep = select != 0 ? select : currentAthlete();
    athletes_ = athletes;
    std::stable_sort(
        athletes_.begin(), athletes_.end(),
        [](const AthleteRecord& a, const AthleteRecord& b) { return nameLess(a.name, b.name); });
    {
        const QSignalBlocker block(list_);
        list_->clear();
        const std::map<int64_t, QString> labels = athleteLabels(athletes_);
        for (const AthleteRecord& a : athletes_) {
            // Namesakes by what tells them apart, the others with their team.
            const QString label = labelOf(labels, a);
            auto* item = new QListWidgetItem(label != a.name || a.team.isEmpty()
                                                 ? label
                                                 : QStringLiteral("%1  (%2)").arg(a.name, a.team),
                                             list_);
            item->setData(Qt::UserRole, QVariant::fromValue<qint64>(a.id));
        }
    }
    applySearch();
    selectAthlete(keep);
}

QString TestingPanel::athleteLabelOf(int64_t id) const
{
    for (const AthleteRecord& a : athletes_)
        if (a.id == id)
            return athleteLabel(a, athletes_);
    return {};
}

int64_t TestingPanel::currentAthlete() const
{
    const int row = list_->currentRow();
    if (row < 0 || row >= static_cast<int>(athletes_.size()) || list_->item(row)->isHidden())
        return 0;
    return athletes_[static_cast<size_t>(row)].id;
}

const AthleteRecord* TestingPanel::currentAthleteRecord() const
{
    const int64_t id = currentAthlete();
    for (const AthleteRecord& a : athletes_)
        if (a.id == id)
            return &a;
    return nullptr;
}

void TestingPanel::selectAthlete(int64_t id)
{
    for (size_t i = 0; i < athletes_.size(); ++i)
        if (athletes_[i].id == id) {
            if (list_->item(static_cast<int>(i))->isHidden())
                search_->clear();
            list_->setCurrentRow(static_cast<int>(i));
            return;
        }
}

bool TestingPanel::selectNextAthlete()
{
    // The search found the athlete who is done: the next one is the roster's.
    if (!search_->text().isEmpty()) {
        const int64_t done = currentAthlete();
        {
            const QSignalBlocker quiet(list_);
            search_->clear();
        }
        selectAthlete(done);
    }
    for (int row = list_->currentRow() + 1; row < list_->count(); ++row)
        if (!list_->item(row)->isHidden()) {
            list_->setCurrentRow(row);
            return true;
        }
    return false;
}

int TestingPanel::shownAthletes() const
{
    int shown = 0;
    for (int row = 0; row < list_->count(); ++row)
        shown += list_->item(row)->isHidden() ? 0 : 1;
    return shown;
}

void TestingPanel::applySearch()
{
    const QString typed = search_->text();
    const bool all = cleanName(typed).isEmpty();
    int first = -1;
    for (int row = 0; row < list_->count(); ++row) {
        const AthleteRecord& a = athletes_[static_cast<size_t>(row)];
        const bool shown = all || searchMatches(a.name, typed);
        list_->item(row)->setHidden(!shown);
        if (shown && first < 0)
            first = row;
    }
    const int current = list_->currentRow();
    if ((current < 0 || list_->item(current)->isHidden()) && first >= 0)
        list_->setCurrentRow(first);
}

void TestingPanel::setLibrary(const ProtocolLibrary& library, const std::string& battery)
{
    const QSignalBlocker block(battery_);
    battery_->clear();
    int selected = 0;
    for (const Battery& b : library.batteries) {
        QString items;
        for (const BatteryItem& item : b.items) {
            const Protocol* p = library.protocol(item.protocol);
            items += (items.isEmpty() ? QString() : QStringLiteral(", ")) +
                     QStringLiteral("%1 \u00d7%2")
                         .arg(QString::fromStdString(p ? p->name : item.protocol))
                         .arg(item.trials);
        }
        battery_->addItem(QString::fromStdString(b.name), QString::fromStdString(b.key));
        battery_->setItemData(battery_->count() - 1, items, Qt::ToolTipRole);
        if (b.key == battery)
            selected = battery_->count() - 1;
    }
    battery_->setCurrentIndex(selected);
}

std::string TestingPanel::currentBattery() const
{
    return battery_->currentData().toString().toStdString();
}

void TestingPanel::setNext(const QString& text)
{
    next_->setText(text);
}

void TestingPanel::setStatus(const QString& text)
{
    status_->setText(text);
}

void TestingPanel::setHint(const QString& text)
{
    hint_->setText(text);
}

void TestingPanel::setDayCount(const QString& text)
{
    day_->setText(text);
}

void TestingPanel::setBusy(bool busy)
{
    busy_ = busy;
    list_->setEnabled(!busy);
    search_->setEnabled(!busy);
    battery_->setEnabled(!busy);
    accept_->setEnabled(!busy);
    redo_->setEnabled(!busy);
    nextButton_->setEnabled(!busy);
    if (!busy && !list_->hasFocus() && isVisible())
        list_->setFocus();
}

bool TestingPanel::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers & Qt::ControlModifier;
    if (ctrl && key == Qt::Key_F) {
        search_->setFocus();
        search_->selectAll();
        return true;
    }
    if (ctrl && key == Qt::Key_N) {
        emit newAthleteRequested();
        return true;
    }
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit armRequested();
        return true;
    case Qt::Key_R:
        emit redoRequested();
        return true;
    case Qt::Key_N:
        emit nextRequested();
        return true;
    case Qt::Key_Escape:
        emit cancelRequested();
        return true;
    default:
        return false;
    }
}

bool TestingPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == search_) {
        // From the search into the list: Return or Down chooses the first athlete shown.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
            key->key() == Qt::Key_Down) {
            applySearch();
            list_->setFocus();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            search_->clear();
            list_->setFocus();
            return true;
        }
        // Space once the search has found the one athlete: the trial is armed, as from the
        // list; while several are shown it is a space of the name.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier &&
            shownAthletes() == 1 && currentAthlete() != 0) {
            list_->setFocus();
            emit armRequested();
            return true;
        }
        // Typing goes into the search; Ctrl+N still works (Ctrl+B is the menu's).
        if ((key->modifiers() & Qt::ControlModifier) && key->key() == Qt::Key_N)
            return handleKey(key->key(), key->modifiers());
        return QWidget::eventFilter(watched, event);
    }
    if (handleKey(key->key(), key->modifiers()))
        return true;
    return QWidget::eventFilter(watched, event);
}

void TestingPanel::keyPressEvent(QKeyEvent* event)
{
    if (!handleKey(event->key(), event->modifiers()))
        QWidget::keyPressEvent(event);
}
