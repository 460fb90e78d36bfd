#include "gui/features/athletes_window.h"

#include "core/datafiles/cp1252.h"
#include "core/datafiles/data_file.h"
#include "core/render/athlete_pages.h"
#include "gui/toolkit/message_box.h"
#include "gui/toolkit/page_pictures.h"
#include "gui/toolkit/painter_surface.h"
#include "store/analysis_settings.h"
#include "store/athlete_history_source.h"
#include "store/store_home.h"

#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

QString fromUtf8(const std::string& s)
{
    return QString::fromStdString(s);
}

// The metric columns of the trials table: the main metrics of jumps, then of force tests.
std::vector<const MainMetric*> tableMetrics()
{
    std::vector<const MainMetric*> out;
    for (const TestType type : {TestType::Countermovement, TestType::Force})
        for (const MainMetric& m : mainMetricsOf(type))
            out.push_back(&m);
    return out;
}

// A table cell that sorts by its number; empty cells first.
class NumberItem : public QTableWidgetItem
{
  public:
    bool operator<(const QTableWidgetItem& other) const override
    {
        const QVariant a = data(Qt::UserRole + 1), b = other.data(Qt::UserRole + 1);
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
    item->setData(Qt::UserRole + 1, value);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// A row of the athlete list; the pinned one ("Unassigned trials") stays above the names whichever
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
        return QTreeWidgetItem::operator<(other);
    }

  private:
    bool pinned_;
};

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

QString athleteLabel(const AthleteRecord& a)
{
    return a.team.isEmpty() ? a.name : QStringLiteral("%1 (%2)").arg(a.name, a.team);
}

} // namespace

// ---------------------------------------------------------------- TrendPlotWidget

TrendPlotWidget::TrendPlotWidget(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setMinimumSize(320, 180);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TrendPlotWidget::setInput(TrendPlotInput input)
{
    input_ = std::move(input);
    if (!hoverText_.isEmpty()) {
        hoverText_.clear();
        emit hoverTextChanged(hoverText_);
    }
    // The layout is known at once, for the mouse and for tests, before the next paint.
    QImage scratch(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
    QPainter painter(&scratch);
    PainterSurface surface(painter, defaultViewFont());
    layout_ = drawTrendPlot(surface, input_, trendPictureArea(width(), height()));
    update();
}

void TrendPlotWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    PainterSurface surface(painter, defaultViewFont());
    layout_ = drawTrendPlot(surface, input_, trendPictureArea(width(), height()));
}

void TrendPlotWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const auto hit = trendPointAt(layout_, p.x(), p.y(), 8);
    const QString text =
        hit ? fromUtf8(trendHoverText(input_, layout_.points[*hit].trialId)) : QString();
    if (text != hoverText_) {
        hoverText_ = text;
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(event->globalPosition().toPoint(), text, this);
        emit hoverTextChanged(text);
    }
}

void TrendPlotWidget::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (const auto hit = trendPointAt(layout_, p.x(), p.y(), 8))
        emit trialClicked(layout_.points[*hit].trialId);
}

// ---------------------------------------------------------------- SurfaceWidget

void SurfaceWidget::setDraw(Draw draw)
{
    draw_ = std::move(draw);
    update();
}

void SurfaceWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!draw_)
        return;
    PainterSurface surface(painter, defaultViewFont());
    draw_(surface, {10, 10, width() - 10, height() - 10});
}

// ---------------------------------------------------------------- OverlayWindow

OverlayWindow::OverlayWindow(OverlayInput input, QWidget* parent)
    : QWidget(parent, Qt::Window), input_(std::move(input))
{
    setObjectName(QStringLiteral("overlayWindow"));
    setWindowTitle(QStringLiteral("Overlay - %1").arg(fromUtf8(input_.title)));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* graph = new SurfaceWidget(this);
    graph->setObjectName(QStringLiteral("overlayGraph"));
    graph->setDraw([this](DrawSurface& s, const SurfaceRect& area) {
        (void)drawOverlayGraph(s, input_, area);
    });
    layout->addWidget(graph, 1);
    auto* row = new QHBoxLayout;
    auto* print = new QPushButton(QStringLiteral("&Print..."), this);
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    row->addStretch(1);
    row->addWidget(print);
    row->addWidget(close);
    layout->addLayout(row);
    connect(print, &QPushButton::clicked, this, [this] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageOrientation(QPageLayout::Landscape);
        QPrintDialog dlg(&printer, this);
        if (dlg.exec() == QDialog::Accepted)
            this->print(printer);
    });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    resize(820, 560);
}

void OverlayWindow::print(QPrinter& printer) const
{
    printPages(printer, 1, [this](DrawSurface& s, const SurfaceRect& area, int) {
        (void)drawOverlayGraph(s, input_, area);
    });
}

// ---------------------------------------------------------------- AthletesWindow

AthletesWindow::AthletesWindow(const AppPaths& paths, Hooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Window), paths_(paths), hooks_(std::move(hooks))
{
    setObjectName(QStringLiteral("athletesWindow"));
    setWindowTitle(QStringLiteral("Athletes"));
    buildUi();
    resize(1100, 700);
}

AthletesWindow::~AthletesWindow() = default;

void AthletesWindow::buildUi()
{
    auto* outer = new QVBoxLayout(this);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("message"));
    message_->setWordWrap(true);
    message_->hide();
    outer->addWidget(message_);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    outer->addWidget(splitter, 1);

    // Left: the athletes.
    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    search_ = new QLineEdit(left);
    search_->setObjectName(QStringLiteral("search"));
    search_->setPlaceholderText(QStringLiteral("Search athletes (Ctrl+F)"));
    search_->setClearButtonEnabled(true);
    teamFilter_ = new QComboBox(left);
    teamFilter_->setObjectName(QStringLiteral("teamFilter"));
    athletes_ = new QTreeWidget(left);
    athletes_->setObjectName(QStringLiteral("athletes"));
    athletes_->setHeaderLabels(
        {QStringLiteral("Athlete"), QStringLiteral("Team"), QStringLiteral("Trials")});
    athletes_->setRootIsDecorated(false);
    athletes_->setUniformRowHeights(true);
    athletes_->setSortingEnabled(true);
    athletes_->sortByColumn(0, Qt::AscendingOrder);
    // The names get the room; team and count as wide as their texts (set when filled).
    athletes_->header()->setStretchLastSection(false);
    athletes_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    auto* filterRow = new QHBoxLayout;
    auto* teamLabel = new QLabel(QStringLiteral("&Team:"), left);
    teamLabel->setBuddy(teamFilter_);
    filterRow->addWidget(teamLabel);
    filterRow->addWidget(teamFilter_, 1);
    leftLayout->addWidget(search_);
    leftLayout->addLayout(filterRow);
    leftLayout->addWidget(athletes_, 1);
    emptyHint_ =
        new QLabel(QStringLiteral("No athletes yet. Each test saved by File \u2192 Save adds "
                                  "the athlete of its Subject Info; File \u2192 Import "
                                  "folder... adds a folder of recordings."),
                   left);
    emptyHint_->setObjectName(QStringLiteral("emptyHint"));
    emptyHint_->setWordWrap(true);
    emptyHint_->hide();
    leftLayout->addWidget(emptyHint_);
    auto* athleteButtons = new QGridLayout;
    rename_ = new QPushButton(QStringLiteral("&Rename..."), left);
    merge_ = new QPushButton(QStringLiteral("&Merge..."), left);
    team_ = new QPushButton(QStringLiteral("Set t&eam..."), left);
    useNext_ = new QPushButton(QStringLiteral("&Use for next test"), left);
    useNext_->setObjectName(QStringLiteral("useForNextTest"));
    athleteButtons->addWidget(rename_, 0, 0);
    athleteButtons->addWidget(merge_, 0, 1);
    athleteButtons->addWidget(team_, 1, 0);
    athleteButtons->addWidget(useNext_, 1, 1);
    leftLayout->addLayout(athleteButtons);
    splitter->addWidget(left);

    // Right: trials and trend, team.
    tabs_ = new QTabWidget(splitter);
    tabs_->setObjectName(QStringLiteral("tabs"));
    auto* athleteTab = new QWidget(tabs_);
    auto* athleteLayout = new QVBoxLayout(athleteTab);
    auto* inner = new QSplitter(Qt::Vertical, athleteTab);
    trials_ = new QTableWidget(inner);
    trials_->setObjectName(QStringLiteral("trials"));
    QStringList headers{QStringLiteral("Date"), QStringLiteral("Test")};
    for (const MainMetric* m : tableMetrics())
        headers << QStringLiteral("%1 (%2)").arg(QString::fromLatin1(m->label),
                                                 QString::fromLatin1(m->unit));
    headers << QStringLiteral("Flags");
    trials_->setColumnCount(static_cast<int>(headers.size()));
    trials_->setHorizontalHeaderLabels(headers);
    trials_->setSelectionBehavior(QAbstractItemView::SelectRows);
    trials_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for the trend and the buttons instead of walking its cells.
    trials_->setTabKeyNavigation(false);
    new SelectOnKeyboardFocus(trials_);
    trials_->setSortingEnabled(true);
    trials_->verticalHeader()->hide();
    // Sized once after filling: resizing to contents on every cell set costs seconds.
    trials_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    auto* trendBox = new QWidget(inner);
    auto* trendLayout = new QVBoxLayout(trendBox);
    trendLayout->setContentsMargins(0, 0, 0, 0);
    auto* trendRow = new QHBoxLayout;
    trendType_ = new QComboBox(trendBox);
    trendType_->setObjectName(QStringLiteral("trendTest"));
    trendMetric_ = new QComboBox(trendBox);
    trendMetric_->setObjectName(QStringLiteral("trendMetric"));
    for (QComboBox* box : {trendType_, trendMetric_})
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* trendLabel = new QLabel(QStringLiteral("Tre&nd of"), trendBox);
    trendLabel->setBuddy(trendMetric_);
    trendRow->addWidget(trendLabel);
    trendRow->addWidget(trendType_);
    trendRow->addWidget(trendMetric_);
    hover_ = new QLabel(trendBox);
    hover_->setObjectName(QStringLiteral("hoverText"));
    // A long text is cut instead of widening the window.
    hover_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    trendRow->addWidget(hover_, 1);
    trendLayout->addLayout(trendRow);
    trend_ = new TrendPlotWidget(trendBox);
    trend_->setObjectName(QStringLiteral("trend"));
    trendLayout->addWidget(trend_, 1);
    inner->addWidget(trials_);
    inner->addWidget(trendBox);
    athleteLayout->addWidget(inner, 1);
    auto* trialButtons = new QHBoxLayout;
    exclude_ = new QPushButton(QStringLiteral("E&xclude..."), athleteTab);
    exclude_->setObjectName(QStringLiteral("exclude"));
    assign_ = new QPushButton(QStringLiteral("&Assign to..."), athleteTab);
    assign_->setObjectName(QStringLiteral("assign"));
    overlay_ = new QPushButton(QStringLiteral("&Overlay"), athleteTab);
    overlay_->setToolTip(QStringLiteral("Two to six trials of one test type on one graph"));
    print_ = new QPushButton(QStringLiteral("&Print report..."), athleteTab);
    pdf_ = new QPushButton(QStringLiteral("Report as P&DF..."), athleteTab);
    for (QPushButton* b : {exclude_, assign_, overlay_})
        trialButtons->addWidget(b);
    trialButtons->addStretch(1);
    trialButtons->addWidget(print_);
    trialButtons->addWidget(pdf_);
    athleteLayout->addLayout(trialButtons);
    tabs_->addTab(athleteTab, QStringLiteral("At&hlete"));

    auto* teamTab = new QWidget(tabs_);
    auto* teamLayout = new QVBoxLayout(teamTab);
    auto* teamRow = new QHBoxLayout;
    teamStatusTeam_ = new QComboBox(teamTab);
    teamStatusTeam_->setObjectName(QStringLiteral("teamStatusTeam"));
    teamStatusMetric_ = new QComboBox(teamTab);
    teamStatusMetric_->setObjectName(QStringLiteral("teamStatusMetric"));
    for (const TestType type : {TestType::Countermovement, TestType::Force})
        for (const MainMetric& m : mainMetricsOf(type))
            teamStatusMetric_->addItem(QString::fromLatin1(m.label), QString::fromLatin1(m.key));
    // Mnemonics apart from those of the athlete buttons beside the tab.
    auto* printTeam = new QPushButton(QStringLiteral("Pr&int..."), teamTab);
    auto* statusTeamLabel = new QLabel(QStringLiteral("Te&am:"), teamTab);
    statusTeamLabel->setBuddy(teamStatusTeam_);
    auto* statusMetricLabel = new QLabel(QStringLiteral("Metri&c:"), teamTab);
    statusMetricLabel->setBuddy(teamStatusMetric_);
    teamRow->addWidget(statusTeamLabel);
    teamRow->addWidget(teamStatusTeam_);
    teamRow->addWidget(statusMetricLabel);
    teamRow->addWidget(teamStatusMetric_);
    teamRow->addStretch(1);
    teamRow->addWidget(printTeam);
    teamLayout->addLayout(teamRow);
    teamPage_ = new SurfaceWidget(teamTab);
    teamPage_->setObjectName(QStringLiteral("teamPage"));
    teamPage_->setDraw(
        [this](DrawSurface& s, const SurfaceRect& area) { drawTeamPage(s, area, teamStatus_); });
    teamLayout->addWidget(teamPage_, 1);
    tabs_->addTab(teamTab, QStringLiteral("Team &view"));
    splitter->addWidget(tabs_);
    splitter->setStretchFactor(1, 3);

    auto* closeRow = new QHBoxLayout;
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    closeRow->addStretch(1);
    closeRow->addWidget(close);
    outer->addLayout(closeRow);

    connect(search_, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    connect(teamFilter_, &QComboBox::currentIndexChanged, this, [this] { applyFilter(); });
    connect(athletes_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item != nullptr)
            selectAthlete(item->data(0, Qt::UserRole).toLongLong());
    });
    connect(trials_, &QTableWidget::itemSelectionChanged, this, [this] {
        const auto ids = selectedTrials();
        if (ids.size() == 1 && trend_->input().selectedTrialId != ids.front()) {
            TrendPlotInput in = trend_->input();
            in.selectedTrialId = ids.front();
            trend_->setInput(std::move(in));
        }
        updateButtons();
    });
    auto openRow = [this](int row) {
        const int64_t id = trialIdOfRow(row);
        for (const TrialRecord& t : trialRecords_)
            if (t.id == id && hooks_.openTrial)
                hooks_.openTrial(store_.absoluteFilePath(t));
    };
    connect(trials_, &QTableWidget::cellDoubleClicked, this,
            [openRow](int row, int) { openRow(row); });
    // Return opens the current trial as a double-click does.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto* open = new QShortcut(QKeySequence(key), trials_);
        open->setContext(Qt::WidgetShortcut);
        connect(open, &QShortcut::activated, this, [this, openRow] {
            if (trials_->currentRow() >= 0)
                openRow(trials_->currentRow());
        });
    }
    connect(trendType_, &QComboBox::currentIndexChanged, this, [this] {
        const QString metric = trendMetric_->currentData().toString();
        trendMetric_->blockSignals(true);
        trendMetric_->clear();
        for (const MainMetric& m : mainMetricsOf(chosenTrendType().value_or(TestType::Force)))
            trendMetric_->addItem(QString::fromLatin1(m.label), QString::fromLatin1(m.key));
        const int keep = trendMetric_->findData(metric);
        trendMetric_->setCurrentIndex(keep >= 0 ? keep : 0);
        trendMetric_->blockSignals(false);
        updateTrend();
    });
    connect(trendMetric_, &QComboBox::currentIndexChanged, this, [this] { updateTrend(); });
    connect(trend_, &TrendPlotWidget::trialClicked, this, [this](qint64 id) { selectTrial(id); });
    // The point under the mouse, else what the marks mean.
    static const QString legend = QStringLiteral(
        "Filled: best of day \u00b7 hollow: flagged/excluded \u00b7 green: baseline \u00b1 SWC");
    hover_->setToolTip(QStringLiteral(
        "Filled: the best trial of the day, joined by the line; hollow: flagged or excluded, left "
        "out of the baseline; green: the baseline (mean of the previous sessions) and the band "
        "of the smallest worthwhile change (SWC)"));
    hover_->setText(legend);
    connect(trend_, &TrendPlotWidget::hoverTextChanged, this,
            [this](const QString& text) { hover_->setText(text.isEmpty() ? legend : text); });
    connect(rename_, &QPushButton::clicked, this, [this] { askRename(); });
    connect(merge_, &QPushButton::clicked, this, [this] { askMerge(); });
    connect(team_, &QPushButton::clicked, this, [this] { askTeam(); });
    connect(useNext_, &QPushButton::clicked, this, [this] { useSelectedForNextTest(); });
    connect(exclude_, &QPushButton::clicked, this, [this] { askExclude(); });
    connect(assign_, &QPushButton::clicked, this, [this] { askAssign(); });
    connect(overlay_, &QPushButton::clicked, this, [this] { askOverlay(); });
    connect(print_, &QPushButton::clicked, this, [this] { askPrint(); });
    connect(pdf_, &QPushButton::clicked, this, [this] { askPdf(); });
    connect(printTeam, &QPushButton::clicked, this, [this] { this->printTeam(); });
    connect(teamStatusTeam_, &QComboBox::currentIndexChanged, this, [this] { refreshTeam(); });
    connect(teamStatusMetric_, &QComboBox::currentIndexChanged, this, [this] { refreshTeam(); });
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { refreshTeam(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // From the search box into the list: Down or Return selects the first athlete shown.
    auto toList = [this] {
        for (int i = 0; i < athletes_->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = athletes_->topLevelItem(i);
            if (!item->isHidden()) {
                athletes_->setCurrentItem(item);
                break;
            }
        }
        athletes_->setFocus();
    };
    connect(search_, &QLineEdit::returnPressed, this, toList);
    auto* down = new QShortcut(QKeySequence(Qt::Key_Down), search_);
    down->setContext(Qt::WidgetShortcut);
    connect(down, &QShortcut::activated, this, toList);
    // The athlete, then the trials: the way a user reads the window.
    QWidget* order[] = {search_,      teamFilter_, athletes_, trials_,  trendType_,
                        trendMetric_, exclude_,    assign_,   overlay_, print_,
                        pdf_,         rename_,     merge_,    team_,    useNext_};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        search_->setFocus();
        search_->selectAll();
    });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    updateButtons();
}

void AthletesWindow::report(const QString& text)
{
    message_->setText(text);
    message_->setVisible(!text.isEmpty());
}

bool AthletesWindow::reload()
{
    store_.close();
    DatabaseLocation location;
    bool configured = false;
    QString error;
    if (!resolveDatabase(QString(), paths_.programDirectory, location, configured, error)) {
        report(error);
        return false;
    }
    store_.setDataDirectory(paths_.dataDirectory.isEmpty()
                                ? QDir(paths_.programDirectory).filePath(QStringLiteral("DATA"))
                                : paths_.dataDirectory);
    if (!store_.open(location)) {
        report(store_.error());
        return false;
    }
    report(QString());
    setWindowTitle(QStringLiteral("Athletes - %1").arg(location.text));
    fillAthletes();
    return true;
}

void AthletesWindow::fillAthletes()
{
    const int64_t keep = athleteId_;
    athleteRecords_ = store_.athletes();
    const int unassigned = static_cast<int>(store_.unassignedTrials().size());

    std::set<QString> teams;
    for (const AthleteRecord& a : athleteRecords_)
        teams.insert(a.team);
    const QVariant teamChosen = teamFilter_->currentData();
    const QVariant statusTeam = teamStatusTeam_->currentData();
    teamFilter_->blockSignals(true);
    teamStatusTeam_->blockSignals(true);
    teamFilter_->clear();
    teamStatusTeam_->clear();
    teamFilter_->addItem(QStringLiteral("All teams"));
    teamStatusTeam_->addItem(QStringLiteral("All athletes"));
    for (const QString& t : teams) {
        const QString label = t.isEmpty() ? QStringLiteral("(no team)") : t;
        teamFilter_->addItem(label, t);
        teamStatusTeam_->addItem(label, t);
    }
    const int teamIndex = teamChosen.isValid() ? teamFilter_->findData(teamChosen) : 0;
    teamFilter_->setCurrentIndex(std::max(teamIndex, 0));
    const int statusIndex = statusTeam.isValid() ? teamStatusTeam_->findData(statusTeam) : 0;
    teamStatusTeam_->setCurrentIndex(std::max(statusIndex, 0));
    teamFilter_->blockSignals(false);
    teamStatusTeam_->blockSignals(false);

    athletes_->blockSignals(true);
    athletes_->setSortingEnabled(false);
    athletes_->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(athleteRecords_.size()) + 1);
    for (const AthleteRecord& a : athleteRecords_) {
        auto* item = new AthleteItem;
        item->setText(0, a.name);
        item->setText(1, a.team);
        item->setData(2, Qt::DisplayRole, a.trialCount);
        item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(a.id));
        items.push_back(item);
    }
    AthleteItem* pinned = nullptr;
    if (unassigned > 0) {
        auto* item = pinned = new AthleteItem(true);
        item->setText(0, QStringLiteral("Unassigned trials (%1)").arg(unassigned));
        item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(kUnassigned));
        QFont font = item->font(0);
        font.setItalic(true);
        item->setFont(0, font);
        items.push_back(item);
    }
    athletes_->addTopLevelItems(items);
    athletes_->setSortingEnabled(true);
    // Measured from the records: sizing to contents measures every row on every filter change.
    const QFontMetrics metrics(athletes_->font());
    const int pad = metrics.horizontalAdvance(QStringLiteral("MM"));
    int teamWidth = metrics.horizontalAdvance(athletes_->headerItem()->text(1));
    for (const QString& t : teams)
        teamWidth = std::max(teamWidth, metrics.horizontalAdvance(t));
    athletes_->header()->resizeSection(1, std::min(teamWidth + pad, 160));
    athletes_->header()->resizeSection(
        2, std::max(metrics.horizontalAdvance(athletes_->headerItem()->text(2)),
                    metrics.horizontalAdvance(QStringLiteral("00000"))) +
               pad);
    if (pinned != nullptr)
        pinned->setFirstColumnSpanned(true); // its text is longer than a name
    athletes_->blockSignals(false);
    emptyHint_->setVisible(athleteRecords_.empty() && unassigned == 0);
    applyFilter();
    refreshTeam();
    if (keep != 0 && (keep == kUnassigned
                          ? unassigned > 0
                          : std::any_of(athleteRecords_.begin(), athleteRecords_.end(),
                                        [keep](const AthleteRecord& a) { return a.id == keep; })))
        selectAthlete(keep);
    else
        selectAthlete(0);
}

void AthletesWindow::applyFilter()
{
    const QString text = search_->text().simplified();
    const QVariant team = teamFilter_->currentData();
    for (int i = 0; i < athletes_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = athletes_->topLevelItem(i);
        const bool special = item->data(0, Qt::UserRole).toLongLong() == kUnassigned;
        const bool shown = special ? text.isEmpty() && !team.isValid()
                                   : item->text(0).contains(text, Qt::CaseInsensitive) &&
                                         (!team.isValid() || item->text(1) == team.toString());
        item->setHidden(!shown);
    }
}

int AthletesWindow::visibleAthletes() const
{
    int n = 0;
    for (int i = 0; i < athletes_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = athletes_->topLevelItem(i);
        if (!item->isHidden() && item->data(0, Qt::UserRole).toLongLong() != kUnassigned)
            ++n;
    }
    return n;
}

void AthletesWindow::selectAthlete(int64_t id)
{
    athleteId_ = id;
    // The list follows, without coming back here.
    athletes_->blockSignals(true);
    for (int i = 0; i < athletes_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = athletes_->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toLongLong() == id) {
            athletes_->setCurrentItem(item);
            break;
        }
    }
    athletes_->blockSignals(false);
    history_ = AthleteHistory();
    trialRecords_.clear();
    if (id == kUnassigned) {
        trialRecords_ = store_.unassignedTrials();
        history_.name = "Unassigned trials";
    } else if (id != 0) {
        TrialFilter filter;
        filter.athleteId = id;
        trialRecords_ = store_.trials(filter);
        if (const auto a = store_.athlete(id))
            history_ = historyOf(*a, trialRecords_);
    }
    if (id == kUnassigned)
        history_.trials = historyOf(AthleteRecord(), trialRecords_).trials;
    fillTrials();
    fillTrendChoices();
    updateButtons();
}

void AthletesWindow::fillTrials()
{
    const auto metrics = tableMetrics();
    trials_->setUpdatesEnabled(false);
    trials_->blockSignals(true);
    trials_->setSortingEnabled(false);
    trials_->clearContents();
    trials_->setRowCount(static_cast<int>(trialRecords_.size()));
    const int flagColumn = trials_->columnCount() - 1;
    for (int row = 0; row < static_cast<int>(trialRecords_.size()); ++row) {
        const TrialRecord& t = trialRecords_[static_cast<size_t>(row)];
        auto* date = new QTableWidgetItem(QDateTime::fromSecsSinceEpoch(t.recordedAt)
                                              .toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        date->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(t.id));
        if (athleteId_ == kUnassigned)
            date->setToolTip(QStringLiteral("Subject in the file: %1").arg(t.subjectName));
        trials_->setItem(row, 0, date);
        trials_->setItem(row, 1, new QTableWidgetItem(fromUtf8(testTypeLabel(t.testType))));
        for (size_t m = 0; m < metrics.size(); ++m) {
            for (const TrialMetric& tm : t.metrics) {
                if (tm.repetition == 0 && tm.name == QLatin1String(metrics[m]->key)) {
                    trials_->setItem(row, static_cast<int>(m) + 2,
                                     sortableNumber(tm.value, metrics[m]->decimals));
                    break;
                }
            }
        }
        QStringList reasons;
        for (const TrialFlag& f : t.flags)
            reasons << QStringLiteral("%1: %2").arg(f.code, f.reason);
        QString mark;
        if (t.excluded) {
            mark = QStringLiteral("excluded");
            reasons.prepend(QStringLiteral("Excluded: %1").arg(t.excludeReason));
        }
        if (!t.flags.empty())
            mark = mark.isEmpty() ? QStringLiteral("\u26a0 %1").arg(t.flags.size())
                                  : mark + QStringLiteral(", \u26a0 %1").arg(t.flags.size());
        auto* flags = new QTableWidgetItem(mark);
        flags->setToolTip(reasons.join(QLatin1Char('\n')));
        trials_->setItem(row, flagColumn, flags);
        if (t.excluded) {
            for (int c = 0; c < trials_->columnCount(); ++c)
                if (QTableWidgetItem* item = trials_->item(row, c))
                    item->setForeground(QColor(130, 130, 130));
        }
    }
    trials_->setSortingEnabled(true);
    trials_->blockSignals(false);
    trials_->resizeColumnsToContents();
    trials_->setUpdatesEnabled(true);
}

void AthletesWindow::fillTrendChoices()
{
    const QString type = trendType_->currentData().toString();
    trendType_->blockSignals(true);
    trendType_->clear();
    for (const TestType t : testTypesOf(history_))
        trendType_->addItem(fromUtf8(testTypeLabel(t)), QString::fromLatin1(testTypeName(t)));
    const int keep = trendType_->findData(type);
    trendType_->setCurrentIndex(keep >= 0 ? keep : 0);
    trendType_->blockSignals(false);
    // Fills the metrics and draws.
    emit trendType_->currentIndexChanged(trendType_->currentIndex());
    if (trendType_->count() == 0) {
        trendMetric_->clear();
        updateTrend();
    }
}

std::optional<TestType> AthletesWindow::chosenTrendType() const
{
    return testTypeFromName(trendType_->currentData().toString().toStdString());
}

void AthletesWindow::setTrendMetric(TestType testType, const std::string& metric)
{
    const int type = trendType_->findData(QString::fromLatin1(testTypeName(testType)));
    if (type >= 0)
        trendType_->setCurrentIndex(type);
    const int m = trendMetric_->findData(fromUtf8(metric));
    if (m >= 0)
        trendMetric_->setCurrentIndex(m);
}

void AthletesWindow::updateTrend()
{
    const std::string key = trendMetric_->currentData().toString().toStdString();
    TrendPlotInput in = athleteTrendInput(history_, chosenTrendType(), key,
                                          loadSwcSettings(paths_.programDirectory));
    const auto selected = selectedTrials();
    in.selectedTrialId = selected.size() == 1 ? selected.front() : 0;
    trend_->setInput(std::move(in));
}

std::vector<int64_t> AthletesWindow::selectedTrials() const
{
    std::vector<int64_t> ids;
    const QModelIndexList rows = trials_->selectionModel()->selectedRows();
    for (const QModelIndex& index : rows)
        ids.push_back(trialIdOfRow(index.row()));
    return ids;
}

int64_t AthletesWindow::trialIdOfRow(int row) const
{
    const QTableWidgetItem* item = trials_->item(row, 0);
    return item ? item->data(Qt::UserRole).toLongLong() : 0;
}

bool AthletesWindow::selectTrial(int64_t trialId)
{
    for (int row = 0; row < trials_->rowCount(); ++row) {
        if (trialIdOfRow(row) == trialId) {
            trials_->selectRow(row);
            trials_->scrollToItem(trials_->item(row, 0));
            return true;
        }
    }
    return false;
}

void AthletesWindow::updateButtons()
{
    const bool athlete = athleteId_ > 0;
    rename_->setEnabled(athlete);
    merge_->setEnabled(athlete && athleteRecords_.size() > 1);
    team_->setEnabled(athlete);
    useNext_->setEnabled(athlete);
    print_->setEnabled(athlete);
    pdf_->setEnabled(athlete);
    const auto ids = selectedTrials();
    bool excluded = false;
    if (ids.size() == 1)
        for (const TrialRecord& t : trialRecords_)
            if (t.id == ids.front())
                excluded = t.excluded;
    exclude_->setEnabled(ids.size() == 1);
    exclude_->setText(excluded ? QStringLiteral("In&clude") : QStringLiteral("E&xclude..."));
    assign_->setEnabled(!ids.empty() && !athleteRecords_.empty());
    overlay_->setEnabled(ids.size() >= 2 && ids.size() <= kMaxOverlayCurves);
}

bool AthletesWindow::renameAthlete(int64_t id, const QString& name)
{
    if (name.simplified().isEmpty() || !store_.renameAthlete(id, name.simplified())) {
        report(store_.error());
        return false;
    }
    fillAthletes();
    return true;
}

bool AthletesWindow::setAthleteTeam(int64_t id, const QString& team)
{
    if (!store_.setTeam(id, team.simplified())) {
        report(store_.error());
        return false;
    }
    fillAthletes();
    return true;
}

QString AthletesWindow::mergeQuestion(int64_t kept, int64_t gone)
{
    const auto a = store_.athlete(kept), b = store_.athlete(gone);
    if (!a || !b)
        return {};
    return QStringLiteral("Merge %1 into %2?\n\nThe %3 trial(s) of %1 move to %2; details %2 "
                          "lacks are taken from %1; then %1 is removed. This cannot be undone.")
        .arg(athleteLabel(*b), athleteLabel(*a))
        .arg(b->trialCount);
}

bool AthletesWindow::mergeAthletes(int64_t kept, int64_t gone)
{
    if (kept == gone || !store_.mergeAthletes(kept, gone)) {
        report(store_.error());
        return false;
    }
    athleteId_ = kept;
    fillAthletes();
    return true;
}

bool AthletesWindow::excludeTrial(int64_t trialId, const QString& reason)
{
    if (!store_.setTrialExcluded(trialId, true, reason.trimmed())) {
        report(store_.error());
        return false;
    }
    selectAthlete(athleteId_);
    selectTrial(trialId);
    return true;
}

bool AthletesWindow::includeTrial(int64_t trialId)
{
    if (!store_.setTrialExcluded(trialId, false, QString())) {
        report(store_.error());
        return false;
    }
    selectAthlete(athleteId_);
    selectTrial(trialId);
    return true;
}

bool AthletesWindow::assignTrial(int64_t trialId, int64_t athleteId)
{
    if (!store_.assignTrial(trialId, athleteId)) {
        report(store_.error());
        return false;
    }
    fillAthletes();
    return true;
}

SubjectInfo AthletesWindow::subjectOfSelected() const
{
    SubjectInfo s;
    const auto it = std::find_if(athleteRecords_.begin(), athleteRecords_.end(),
                                 [this](const AthleteRecord& a) { return a.id == athleteId_; });
    if (it == athleteRecords_.end())
        return s;
    s.name = cp1252FromUtf8(it->name.toStdString());
    s.sex = it->sex == QLatin1String("female") ? Sex::Female : Sex::Male;
    if (it->birthYear)
        s.age = std::max(0, QDate::currentDate().year() - *it->birthYear);
    if (it->heightCm)
        s.height = static_cast<int32_t>(std::lround(*it->heightCm));
    return s;
}

void AthletesWindow::useSelectedForNextTest()
{
    if (athleteId_ <= 0 || !hooks_.useForNextTest)
        return;
    hooks_.useForNextTest(subjectOfSelected());
}

void AthletesWindow::askRename()
{
    const auto a = store_.athlete(athleteId_);
    if (!a)
        return;
    bool ok = false;
    const QString name =
        QInputDialog::getText(this, QStringLiteral("Rename athlete"), QStringLiteral("Name:"),
                              QLineEdit::Normal, a->name, &ok);
    if (ok)
        (void)renameAthlete(a->id, name);
}

void AthletesWindow::askTeam()
{
    const auto a = store_.athlete(athleteId_);
    if (!a)
        return;
    QStringList teams;
    for (const AthleteRecord& r : athleteRecords_)
        if (!r.team.isEmpty() && !teams.contains(r.team))
            teams << r.team;
    teams.sort();
    teams.prepend(QString());
    bool ok = false;
    const QString team = QInputDialog::getItem(
        this, QStringLiteral("Set team"),
        QStringLiteral("Team of %1 (empty for none):").arg(a->name), teams,
        std::max<int>(0, static_cast<int>(teams.indexOf(a->team))), true, &ok);
    if (ok)
        (void)setAthleteTeam(a->id, team);
}

void AthletesWindow::askMerge()
{
    QStringList names;
    std::vector<int64_t> ids;
    for (const AthleteRecord& r : athleteRecords_) {
        if (r.id == athleteId_)
            continue;
        names << QStringLiteral("%1 - %2 trials (id %3)")
                     .arg(athleteLabel(r))
                     .arg(r.trialCount)
                     .arg(r.id);
        ids.push_back(r.id);
    }
    bool ok = false;
    const auto kept = store_.athlete(athleteId_);
    if (!kept || names.isEmpty())
        return;
    const QString choice = QInputDialog::getItem(
        this, QStringLiteral("Merge athletes"),
        QStringLiteral("Athlete to merge into %1:").arg(kept->name), names, 0, false, &ok);
    if (!ok)
        return;
    const int64_t gone = ids[static_cast<size_t>(names.indexOf(choice))];
    if (askYesNo(this, mergeQuestion(kept->id, gone)) == MessageAnswer::Yes)
        (void)mergeAthletes(kept->id, gone);
}

void AthletesWindow::askExclude()
{
    const auto ids = selectedTrials();
    if (ids.size() != 1)
        return;
    for (const TrialRecord& t : trialRecords_) {
        if (t.id != ids.front())
            continue;
        if (t.excluded) {
            (void)includeTrial(t.id);
            return;
        }
        bool ok = false;
        const QString reason = QInputDialog::getText(
            this, QStringLiteral("Exclude trial"),
            QStringLiteral("Why is this trial left out of the baseline and trends?"),
            QLineEdit::Normal, QString(), &ok);
        if (ok && !reason.trimmed().isEmpty())
            (void)excludeTrial(t.id, reason);
        return;
    }
}

void AthletesWindow::askAssign()
{
    const auto ids = selectedTrials();
    if (ids.empty())
        return;
    QStringList names;
    for (const AthleteRecord& r : athleteRecords_)
        names << QStringLiteral("%1 (id %2)").arg(athleteLabel(r)).arg(r.id);
    bool ok = false;
    const QString choice = QInputDialog::getItem(
        this, QStringLiteral("Assign trials"),
        QStringLiteral("Athlete of the %1 selected trial(s):").arg(ids.size()), names, 0, false,
        &ok);
    if (!ok)
        return;
    const int64_t athlete = athleteRecords_[static_cast<size_t>(names.indexOf(choice))].id;
    for (int64_t id : ids)
        if (!store_.assignTrial(id, athlete)) {
            report(store_.error());
            break;
        }
    fillAthletes();
}

OverlayWindow* AthletesWindow::showOverlay(QString& error)
{
    const auto ids = selectedTrials();
    if (ids.size() < 2 || ids.size() > kMaxOverlayCurves) {
        error = QStringLiteral("Select two to six trials of one test type.");
        return nullptr;
    }
    std::vector<const TrialRecord*> chosen;
    for (int64_t id : ids)
        for (const TrialRecord& t : trialRecords_)
            if (t.id == id)
                chosen.push_back(&t);
    std::sort(chosen.begin(), chosen.end(), [](const TrialRecord* a, const TrialRecord* b) {
        return a->recordedAt < b->recordedAt;
    });
    for (const TrialRecord* t : chosen)
        if (t->testType != chosen.front()->testType) {
            error = QStringLiteral("The selected trials are of different test types.");
            return nullptr;
        }
    OverlayInput input;
    const TestType type = chosen.front()->testType;
    input.title = testTypeLabel(type) +
                  (isJumpTest(type) ? ", aligned at take-off" : ", aligned at the onset");
    auto record = std::make_unique<TestRecord>();
    // The take-off found as the home's analyses find it.
    AnalysisOptions options = loadAnalysisSettings(paths_.programDirectory).analysis;
    if (type == TestType::Squat)
        options.type = JumpType::Squat;
    for (const TrialRecord* t : chosen) {
        SubjectInfo subject;
        const QString path = store_.absoluteFilePath(*t);
        const TestKind kind = kindOfDataFile(path.toStdString());
        const FileResult loaded = loadTestFile(path.toStdString(), kind, subject, *record);
        if (!loaded.ok) {
            error = QString::fromStdString(loaded.message);
            return nullptr;
        }
        std::string label =
            (t->athleteName.isEmpty() ? t->subjectName : t->athleteName).toStdString() + "  " +
            historyDateTime(t->recordedAt);
        const char* key = isJumpTest(type) ? "height_takeoff_velocity_cm" : "peak_force_n";
        for (const TrialMetric& m : t->metrics)
            if (m.repetition == 0 && m.name == QLatin1String(key))
                label += "  " + historyNumber(m.value, isJumpTest(type) ? 1 : 0) +
                         (isJumpTest(type) ? " cm" : " N");
        OverlayCurve curve;
        (void)overlayCurveOf(*record, label, curve, options);
        input.curves.push_back(std::move(curve));
    }
    auto* window = new OverlayWindow(std::move(input), this);
    window->show();
    return window;
}

void AthletesWindow::askOverlay()
{
    QString error;
    if (showOverlay(error) == nullptr)
        messageBox(this, error, MessageIcon::Warning);
}

int AthletesWindow::reportPageCount() const
{
    AthleteReportInput in;
    in.history = &history_;
    return athleteReportPageCount(in);
}

void AthletesWindow::printReport(QPrinter& printer) const
{
    AthleteReportInput in;
    in.history = &history_;
    in.swc = loadSwcSettings(paths_.programDirectory);
    printPages(printer, athleteReportPageCount(in),
               [&in](DrawSurface& s, const SurfaceRect& area, int page) {
                   drawAthleteReportPage(s, area, in, page);
               });
}

bool AthletesWindow::writeReport(const QString& path, QString& error) const
{
    AthleteReportInput in;
    in.history = &history_;
    in.swc = loadSwcSettings(paths_.programDirectory);
    std::string why;
    const bool ok = writePageFile(
        path.toLocal8Bit().toStdString(), athleteReportPageCount(in),
        [&in](DrawSurface& s, const SurfaceRect& area, int page) {
            drawAthleteReportPage(s, area, in, page);
        },
        why);
    error = QString::fromStdString(why);
    return ok;
}

void AthletesWindow::askPrint()
{
    if (athleteId_ <= 0)
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dlg(&printer, this);
    if (dlg.exec() == QDialog::Accepted)
        printReport(printer);
}

void AthletesWindow::askPdf()
{
    if (athleteId_ <= 0)
        return;
    QString name = fromUtf8(history_.name).simplified().replace(QLatin1Char(' '), QLatin1Char('_'));
    name.remove(QLatin1Char('/'));
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Athlete report as PDF"),
        QDir(paths_.dataDirectory).filePath(name + QStringLiteral("_report.pdf")),
        QStringLiteral("PDF files (*.pdf)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!writeReport(path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? path
                                                                               : path + ".pdf",
                     error))
        messageBox(this, error, MessageIcon::Warning);
}

void AthletesWindow::showTeamStatus(const std::optional<QString>& team, const std::string& metric)
{
    const int t = team ? teamStatusTeam_->findData(*team) : 0;
    const int m = teamStatusMetric_->findData(fromUtf8(metric));
    teamStatusTeam_->blockSignals(true);
    teamStatusTeam_->setCurrentIndex(std::max(t, 0));
    teamStatusTeam_->blockSignals(false);
    teamStatusMetric_->blockSignals(true);
    teamStatusMetric_->setCurrentIndex(std::max(m, 0));
    teamStatusMetric_->blockSignals(false);
    // Showing the tab reads the status.
    if (tabs_->currentIndex() == 1)
        refreshTeam();
    else
        tabs_->setCurrentIndex(1);
}

void AthletesWindow::refreshTeam()
{
    // Every athlete's trials are read: only while the tab is shown.
    if (!store_.isOpen() || tabs_->currentIndex() != 1)
        return;
    const QVariant team = teamStatusTeam_->currentData();
    std::optional<QString> chosen;
    if (team.isValid())
        chosen = team.toString();
    if (!loadTeamStatus(store_, chosen, teamStatusMetric_->currentData().toString(),
                        loadSwcSettings(paths_.programDirectory), teamStatus_))
        report(store_.error());
    teamPage_->update();
}

void AthletesWindow::printTeam()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dlg(&printer, this);
    if (dlg.exec() == QDialog::Accepted)
        printTeamPage(printer);
}

void AthletesWindow::printTeamPage(QPrinter& printer) const
{
    printPages(printer, 1, [this](DrawSurface& s, const SurfaceRect& area, int) {
        drawTeamPage(s, area, teamStatus_);
    });
}
