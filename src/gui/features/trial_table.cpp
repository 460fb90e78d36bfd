#include "gui/features/trial_table.h"

#include "core/reports/athlete_history.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeySequence>
#include <QShortcut>

#include <algorithm>
#include <map>

namespace {

// A metric column: the main metrics of the trials' test types that share its name and unit
// ("Jump height (cm)"), each row showing its own test's.
struct MetricColumn
{
    QString title;
    std::map<TestType, const MainMetric*> metrics;
};

// The main metrics of the test types among the trials, in the order of the types.
std::vector<MetricColumn> metricColumns(const std::vector<TrialRecord>& trials)
{
    std::vector<MetricColumn> out;
    for (const TestType type : allTestTypes()) {
        if (std::none_of(trials.begin(), trials.end(),
                         [type](const TrialRecord& t) { return t.testType == type; }))
            continue;
        for (const MainMetric& m : mainMetricsOf(type)) {
            const QString title = QStringLiteral("%1 (%2)").arg(QString::fromUtf8(m.label),
                                                                QString::fromUtf8(m.unit));
            auto column = std::find_if(out.begin(), out.end(),
                                       [&](const MetricColumn& c) { return c.title == title; });
            if (column == out.end())
                column = out.insert(out.end(), MetricColumn{title, {}});
            column->metrics[type] = &m;
        }
    }
    return out;
}

QStringList headerLabels(const std::vector<MetricColumn>& columns)
{
    QStringList headers{QStringLiteral("Flags"), QStringLiteral("Date"), QStringLiteral("Test")};
    for (const MetricColumn& c : columns)
        headers << c.title;
    headers << QStringLiteral("Note");
    return headers;
}

constexpr int kNumberRole = Qt::UserRole + 1;

// A cell that sorts by its number; empty cells first.
class NumberItem : public QTableWidgetItem
{
  public:
    bool operator<(const QTableWidgetItem& other) const override
    {
        const QVariant a = data(kNumberRole), b = other.data(kNumberRole);
        if (a.isValid() && b.isValid())
            return a.toDouble() < b.toDouble();
        if (a.isValid() != b.isValid())
            return b.isValid(); // empty cells first
        return QTableWidgetItem::operator<(other);
    }
};

QTableWidgetItem* sortableNumber(double value, int decimals)
{
    auto* item = new NumberItem;
    item->setText(QString::fromStdString(historyNumber(value, decimals)));
    item->setData(kNumberRole, value);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// Selects the current row of a table reached by the keyboard, which otherwise only shows a focus
// frame there: a single trial could not be selected without the mouse.
class SelectOnKeyboardFocus : public QObject
{
  public:
    explicit SelectOnKeyboardFocus(QTableWidget* table) : QObject(table), table_(table)
    {
        table->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::FocusIn)
            return false;
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
             reason == Qt::ShortcutFocusReason) &&
            table_->rowCount() > 0 && table_->selectionModel()->selectedRows().isEmpty())
            table_->selectRow(std::max(table_->currentRow(), 0));
        return false;
    }

  private:
    QTableWidget* table_;
};

} // namespace

TrialTable::TrialTable(QWidget* parent) : QTableWidget(parent)
{
    setObjectName(QStringLiteral("trials"));
    const QStringList headers = headerLabels({});
    setColumnCount(static_cast<int>(headers.size()));
    setHorizontalHeaderLabels(headers);
    horizontalHeaderItem(FlagsColumn)
        ->setToolTip(QStringLiteral("\u26a0: quality flags (the reasons are the tooltip); "
                                    "excluded trials are struck through"));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for the trend and the buttons instead of walking its cells.
    setTabKeyNavigation(false);
    new SelectOnKeyboardFocus(this);
    setSortingEnabled(true);
    verticalHeader()->hide();
    // Sized once after filling: resizing to contents on every cell set costs seconds.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    connect(this, &QTableWidget::itemSelectionChanged, this,
            [this] { emit trialsSelected(selectedTrials()); });
    connect(this, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (const int64_t id = trialIdOfRow(row))
            emit openRequested(id);
    });
    // Return opens the current trial as a double-click does.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto* open = new QShortcut(QKeySequence(key), this);
        open->setContext(Qt::WidgetShortcut);
        connect(open, &QShortcut::activated, this, [this] {
            if (const int64_t id = trialIdOfRow(currentRow()))
                emit openRequested(id);
        });
    }
}

void TrialTable::setTrials(const std::vector<TrialRecord>& trials, bool unassigned,
                           const std::vector<int64_t>& selected)
{
    const std::vector<MetricColumn> metrics = metricColumns(trials);
    setUpdatesEnabled(false);
    blockSignals(true);
    setSortingEnabled(false);
    clearContents();
    const QStringList headers = headerLabels(metrics);
    setColumnCount(static_cast<int>(headers.size()));
    setHorizontalHeaderLabels(headers);
    setRowCount(static_cast<int>(trials.size()));
    for (int row = 0; row < static_cast<int>(trials.size()); ++row) {
        const TrialRecord& t = trials[static_cast<size_t>(row)];
        QStringList codes, reasons;
        for (const TrialFlag& f : t.flags) {
            codes << f.code;
            reasons << QStringLiteral("%1: %2").arg(f.code, f.reason);
        }
        QString mark = codes.isEmpty() ? QString() : QStringLiteral("\u26a0 ") + codes.join(", ");
        if (t.excluded) {
            const QString excluded = QStringLiteral("excluded: %1").arg(t.excludeReason);
            mark = mark.isEmpty() ? excluded : excluded + QStringLiteral("; ") + mark;
            reasons.prepend(QStringLiteral("Excluded: %1").arg(t.excludeReason));
        }
        auto* flags = new QTableWidgetItem(mark);
        flags->setToolTip(reasons.join(QLatin1Char('\n')));
        flags->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(t.id));
        setItem(row, FlagsColumn, flags);
        auto* date = new QTableWidgetItem(QDateTime::fromSecsSinceEpoch(t.recordedAt)
                                              .toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        if (unassigned)
            date->setToolTip(QStringLiteral("Subject in the file: %1").arg(t.subjectName));
        // Another plate's export: its file, rate, plates and how it was read.
        if (!t.source.isEmpty())
            date->setToolTip((date->toolTip().isEmpty() ? QString() : date->toolTip() + "\n") +
                             QStringLiteral("Export %1: %2 Hz, %3\nRead as: %4")
                                 .arg(QFileInfo(t.filePath).fileName())
                                 .arg(t.rateHz)
                                 .arg(t.plates == 2 ? QStringLiteral("2 plates")
                                                    : QStringLiteral("1 plate"))
                                 .arg(t.source));
        setItem(row, DateColumn, date);
        setItem(row, TestColumn,
                new QTableWidgetItem(QString::fromStdString(testTypeLabel(t.testType))));
        for (size_t m = 0; m < metrics.size(); ++m) {
            const auto own = metrics[m].metrics.find(t.testType);
            if (own == metrics[m].metrics.end())
                continue;
            for (const TrialMetric& tm : t.metrics) {
                if (tm.repetition == 0 && tm.name == QLatin1String(own->second->key)) {
                    setItem(row, static_cast<int>(m) + FirstMetricColumn,
                            sortableNumber(tm.value, own->second->decimals));
                    break;
                }
            }
        }
        if (!t.notes.isEmpty()) {
            auto* note = new QTableWidgetItem(t.notes);
            note->setToolTip(t.notes);
            setItem(row, static_cast<int>(headers.size()) - 1, note);
        }
        if (t.excluded) {
            // Left out of every baseline and trend: it reads so at a glance.
            for (int c = 0; c < columnCount(); ++c) {
                if (QTableWidgetItem* item = this->item(row, c)) {
                    QFont font = item->font();
                    font.setStrikeOut(c != FlagsColumn);
                    item->setFont(font);
                    item->setForeground(QColor(130, 130, 130));
                    if (c != FlagsColumn)
                        item->setToolTip(flags->toolTip());
                }
            }
        } else if (!codes.isEmpty()) {
            flags->setForeground(QColor(170, 90, 0));
        }
    }
    setSortingEnabled(true);
    resizeColumnsToContents();
    // A long reason or note is cut rather than widening the table; the tooltip has it whole.
    setColumnWidth(FlagsColumn, std::min(columnWidth(FlagsColumn), 260));
    setColumnWidth(columnCount() - 1, std::min(columnWidth(columnCount() - 1), 260));
    selectTrials(selected);
    blockSignals(false);
    setUpdatesEnabled(true);
}

int64_t TrialTable::trialIdOfRow(int row) const
{
    const QTableWidgetItem* item = row >= 0 ? this->item(row, FlagsColumn) : nullptr;
    return item ? item->data(Qt::UserRole).toLongLong() : 0;
}

int TrialTable::rowOfTrial(int64_t trialId) const
{
    for (int row = 0; row < rowCount(); ++row)
        if (trialIdOfRow(row) == trialId)
            return row;
    return -1;
}

std::vector<int64_t> TrialTable::selectedTrials() const
{
    std::vector<int64_t> ids;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        ids.push_back(trialIdOfRow(index.row()));
    return ids;
}

void TrialTable::selectTrials(const std::vector<int64_t>& ids)
{
    std::vector<int64_t> now = selectedTrials(), wanted = ids;
    std::sort(now.begin(), now.end());
    std::sort(wanted.begin(), wanted.end());
    if (now == wanted)
        return;
    const bool quiet = blockSignals(true);
    clearSelection();
    QItemSelection selection;
    int first = -1;
    for (const int64_t id : ids) {
        const int row = rowOfTrial(id);
        if (row < 0)
            continue;
        selection.select(model()->index(row, 0), model()->index(row, columnCount() - 1));
        if (first < 0)
            first = row;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (first >= 0) {
        selectionModel()->setCurrentIndex(model()->index(first, 0), QItemSelectionModel::NoUpdate);
        scrollToItem(item(first, 0));
    }
    blockSignals(quiet);
}
