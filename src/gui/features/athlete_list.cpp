#include "gui/features/athlete_list.h"

#include "gui/features/athletes_state.h"
#include "gui/features/counted_text.h"
#include "store/athlete_names.h"
#include "store/store_text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace {

// A row of the list; the pinned one ("Unassigned trials") stays above the names whichever
// column and order they are sorted by.
class AthleteItem : public QTreeWidgetItem
{
  public:
    explicit AthleteItem(bool pinned = false) : pinned_(pinned) {}
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const auto* o = dynamic_cast<const AthleteItem*>(&other);
        if (o != nullptr && o->pinned_ != pinned_) {
            const bool ascending =
                treeWidget() == nullptr ||
                treeWidget()->header()->sortIndicatorOrder() == Qt::AscendingOrder;
            return pinned_ == ascending;
        }
        // Names as people sort them.
        const int column = treeWidget() != nullptr ? treeWidget()->sortColumn() : 0;
        if (column == 0)
            return nameLess(text(0), other.text(0));
        return QTreeWidgetItem::operator<(other);
    }

  private:
    bool pinned_;
};

int64_t idOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, Qt::UserRole).toLongLong() : 0;
}

} // namespace

AthleteList::AthleteList(QWidget* parent)
    : QWidget(parent), search_(new QLineEdit(this)), teamFilter_(new QComboBox(this)),
      tree_(new QTreeWidget(this)), emptyHint_(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    search_->setObjectName(QStringLiteral("search"));
    search_->setPlaceholderText(QStringLiteral("Search athletes (Ctrl+F)"));
    search_->setClearButtonEnabled(true);
    teamFilter_->setObjectName(QStringLiteral("teamFilter"));
    teamFilter_->addItem(QStringLiteral("All teams"));
    tree_->setObjectName(QStringLiteral("athletes"));
    tree_->setHeaderLabels(
        {QStringLiteral("Athlete"), QStringLiteral("Team"), QStringLiteral("Trials")});
    tree_->setRootIsDecorated(false);
    tree_->setUniformRowHeights(true);
    tree_->setSortingEnabled(true);
    tree_->sortByColumn(0, Qt::AscendingOrder);
    // The names get the room; team and count as wide as their texts (set when filled).
    tree_->header()->setStretchLastSection(false);
    tree_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    auto* filterRow = new QHBoxLayout;
    auto* teamLabel = new QLabel(QStringLiteral("&Team:"), this);
    teamLabel->setBuddy(teamFilter_);
    filterRow->addWidget(teamLabel);
    filterRow->addWidget(teamFilter_, 1);
    layout->addWidget(search_);
    layout->addLayout(filterRow);
    layout->addWidget(tree_, 1);
    emptyHint_->setText(QStringLiteral("No athletes yet. Each test saved by File \u2192 Save adds "
                                       "the athlete of its Subject Info; File \u2192 Import "
                                       "folder... adds a folder of recordings."));
    emptyHint_->setObjectName(QStringLiteral("emptyHint"));
    emptyHint_->setWordWrap(true);
    emptyHint_->hide();
    layout->addWidget(emptyHint_);

    connect(search_, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    connect(teamFilter_, &QComboBox::currentIndexChanged, this, [this] { applyFilter(); });
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item != nullptr)
            emit athleteChosen(idOf(item));
    });
    // From the search box into the list: Down or Return selects the first athlete shown.
    auto toList = [this] {
        for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = tree_->topLevelItem(i);
            if (!item->isHidden()) {
                tree_->setCurrentItem(item);
                break;
            }
        }
        tree_->setFocus();
    };
    connect(search_, &QLineEdit::returnPressed, this, toList);
    auto* down = new QShortcut(QKeySequence(Qt::Key_Down), search_);
    down->setContext(Qt::WidgetShortcut);
    connect(down, &QShortcut::activated, this, toList);
    setTabOrder(search_, teamFilter_);
    setTabOrder(teamFilter_, tree_);
}

void AthleteList::setAthletes(const std::vector<AthleteRecord>& athletes, int unassigned)
{
    const int64_t keep = currentAthlete();
    std::set<QString, NamesInOrder> teams;
    for (const AthleteRecord& a : athletes)
        teams.insert(a.team);
    const QVariant teamChosen = teamFilter_->currentData();
    teamFilter_->blockSignals(true);
    teamFilter_->clear();
    teamFilter_->addItem(QStringLiteral("All teams"));
    for (const QString& t : teams)
        teamFilter_->addItem(t.isEmpty() ? QStringLiteral("(no team)") : t, t);
    const int teamIndex = teamChosen.isValid() ? teamFilter_->findData(teamChosen) : 0;
    teamFilter_->setCurrentIndex(std::max(teamIndex, 0));
    teamFilter_->blockSignals(false);

    tree_->blockSignals(true);
    tree_->setSortingEnabled(false);
    tree_->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(athletes.size()) + 1);
    const std::map<int64_t, QString> labels = athleteLabels(athletes);
    for (const AthleteRecord& a : athletes) {
        auto* item = new AthleteItem;
        item->setText(0, labelOf(labels, a));
        item->setText(1, a.team);
        item->setData(2, Qt::DisplayRole, a.trialCount);
        item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(a.id));
        items.push_back(item);
    }
    AthleteItem* pinned = nullptr;
    if (unassigned > 0) {
        auto* item = pinned = new AthleteItem(true);
        item->setText(0, QStringLiteral("Unassigned trials (%1)").arg(unassigned));
        item->setToolTip(0, countedText(unassigned, "trial waits", "trials wait") +
                                QStringLiteral(" for an athlete: two athletes fit the name"));
        item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(AthletesState::kUnassigned));
        QFont font = item->font(0);
        font.setItalic(true);
        item->setFont(0, font);
        items.push_back(item);
    }
    tree_->addTopLevelItems(items);
    tree_->setSortingEnabled(true);
    // Measured from the records: sizing to contents measures every row on every filter change.
    const QFontMetrics metrics(tree_->font());
    const int pad = metrics.horizontalAdvance(QStringLiteral("MM"));
    int teamWidth = metrics.horizontalAdvance(tree_->headerItem()->text(1));
    for (const QString& t : teams)
        teamWidth = std::max(teamWidth, metrics.horizontalAdvance(t));
    tree_->header()->resizeSection(1, std::min(teamWidth + pad, 160));
    tree_->header()->resizeSection(2,
                                   std::max(metrics.horizontalAdvance(tree_->headerItem()->text(2)),
                                            metrics.horizontalAdvance(QStringLiteral("00000"))) +
                                       pad);
    if (pinned != nullptr)
        pinned->setFirstColumnSpanned(true); // its text is longer than a name
    tree_->blockSignals(false);
    emptyHint_->setVisible(athletes.empty() && unassigned == 0);
    applyFilter();
    setCurrentAthlete(keep);
}

void AthleteList::setCurrentAthlete(int64_t id)
{
    tree_->blockSignals(true);
    QTreeWidgetItem* found = nullptr;
    for (int i = 0; i < tree_->topLevelItemCount() && found == nullptr; ++i)
        if (idOf(tree_->topLevelItem(i)) == id)
            found = tree_->topLevelItem(i);
    tree_->setCurrentItem(found);
    if (found == nullptr)
        tree_->clearSelection();
    tree_->blockSignals(false);
}

int64_t AthleteList::currentAthlete() const
{
    return idOf(tree_->currentItem());
}

void AthleteList::applyFilter()
{
    const QString text = search_->text();
    const bool all = cleanName(text).isEmpty();
    const QVariant team = teamFilter_->currentData();
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree_->topLevelItem(i);
        const bool special = idOf(item) == AthletesState::kUnassigned;
        const bool shown = special ? all && !team.isValid()
                                   : (all || searchMatches(item->text(0), text)) &&
                                         (!team.isValid() || item->text(1) == team.toString());
        item->setHidden(!shown);
    }
}

int AthleteList::visibleAthletes() const
{
    int n = 0;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = tree_->topLevelItem(i);
        if (!item->isHidden() && idOf(item) != AthletesState::kUnassigned)
            ++n;
    }
    return n;
}

void AthleteList::focusSearch()
{
    search_->setFocus();
    search_->selectAll();
}
