#include "gui/features/athletes_window.h"

#include "core/analysis/test_analysis.h"
#include "core/datafiles/cp1252.h"
#include "core/render/athlete_pages.h"
#include "gui/features/athlete_list.h"
#include "gui/features/counted_text.h"
#include "gui/features/program_store.h"
#include "gui/features/team_view.h"
#include "gui/features/trial_filing.h"
#include "gui/features/trial_table.h"
#include "gui/features/window_placement.h"
#include "gui/toolkit/message_box.h"
#include "gui/toolkit/page_pictures.h"
#include "store/athlete_names.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// The team beside the name, and what else tells namesakes apart (labels: of every athlete).
QString choiceLabel(const AthleteRecord& a, const std::map<int64_t, QString>& labels)
{
    const QString label = labelOf(labels, a);
    return label != a.name || a.team.isEmpty() ? label
                                               : QStringLiteral("%1 (%2)").arg(a.name, a.team);
}

// Where the window keeps its place and selection in the home's tensa42.ini.
const QString kSettingsGroup = QStringLiteral("athletes_window");

// A size a window's frame title can be read in whole: the window manager's title font is
// the application's, a little larger, with room for the frame's buttons.
int widthForTitle(const QWidget& dialog, const QString& title)
{
    QFont font = dialog.font();
    font.setPointSizeF(font.pointSizeF() * 1.2);
    return QFontMetrics(font).horizontalAdvance(title) + 160;
}

} // namespace

AthletesWindow::AthletesWindow(ProgramStore& store, Hooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Window), store_(store), hooks_(std::move(hooks)),
      state_(new AthletesState(store, this))
{
    setObjectName(QStringLiteral("athletesWindow"));
    setWindowTitle(QStringLiteral("Athletes"));
    buildUi();
    resize(1100, 700);
    connect(state_, &AthletesState::athletesChanged, this, &AthletesWindow::showAthletes);
    connect(state_, &AthletesState::trialsChanged, this, &AthletesWindow::showTrials);
    connect(state_, &AthletesState::selectionChanged, this, &AthletesWindow::showSelection);
    connect(state_, &AthletesState::trendChanged, this, &AthletesWindow::showTrend);
    connect(state_, &AthletesState::teamStatusChanged, this,
            [this] { teamView_->setStatus(state_->teamStatus()); });
    connect(state_, &AthletesState::messageChanged, this, &AthletesWindow::showMessage);
    connect(&store_, &ProgramStore::homeChanged, this, [this] {
        setWindowTitle(QStringLiteral("Athletes - %1").arg(state_->databaseName()));
        showTrend(); // the band may have changed
    });
    restoreSettings();
}

AthletesWindow::~AthletesWindow()
{
    keepSettings();
}

QLineEdit* AthletesWindow::searchBox() const
{
    return list_->searchBox();
}

QComboBox* AthletesWindow::teamFilter() const
{
    return list_->teamFilter();
}

QTreeWidget* AthletesWindow::athleteList() const
{
    return list_->tree();
}

int AthletesWindow::visibleAthletes() const
{
    return list_->visibleAthletes();
}

QString AthletesWindow::messageText() const
{
    return message_->isVisible() ? message_->text() : QString();
}

void AthletesWindow::buildUi()
{
    auto* outer = new QVBoxLayout(this);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("message"));
    message_->setWordWrap(true);
    message_->setStyleSheet(QStringLiteral("color: #b00000"));
    message_->hide();
    outer->addWidget(message_);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    outer->addWidget(splitter, 1);

    // Left: the athletes.
    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    list_ = new AthleteList(left);
    leftLayout->addWidget(list_, 1);
    auto* athleteButtons = new QGridLayout;
    rename_ = new QPushButton(QStringLiteral("&Rename..."), left);
    rename_->setObjectName(QStringLiteral("rename"));
    merge_ = new QPushButton(QStringLiteral("&Merge..."), left);
    merge_->setObjectName(QStringLiteral("merge"));
    team_ = new QPushButton(QStringLiteral("Set t&eam..."), left);
    team_->setObjectName(QStringLiteral("setTeam"));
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
    trials_ = new TrialTable(inner);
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
    overlay_->setObjectName(QStringLiteral("overlay"));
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

    teamView_ = new TeamView(tabs_);
    tabs_->addTab(teamView_, QStringLiteral("Team &view"));
    splitter->addWidget(tabs_);
    splitter->setStretchFactor(1, 3);

    auto* closeRow = new QHBoxLayout;
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    closeRow->addStretch(1);
    closeRow->addWidget(close);
    outer->addLayout(closeRow);

    buildTrialActions();

    connect(list_, &AthleteList::athleteChosen, this,
            [this](qint64 id) { state_->selectAthlete(id); });
    connect(trials_, &TrialTable::trialsSelected, this,
            [this](const std::vector<int64_t>& ids) { state_->setSelectedTrials(ids); });
    connect(trials_, &TrialTable::openRequested, this, [this](qint64 id) { openTrial(id); });
    connect(trendType_, &QComboBox::activated, this, [this] {
        const QString metric = trendMetric_->currentData().toString();
        trendMetric_->blockSignals(true);
        trendMetric_->clear();
        for (const MainMetric& m : mainMetricsOf(chosenTrendType().value_or(TestType::Force)))
            trendMetric_->addItem(QString::fromLatin1(m.label), QString::fromLatin1(m.key));
        const int keep = trendMetric_->findData(metric);
        trendMetric_->setCurrentIndex(keep >= 0 ? keep : 0);
        trendMetric_->blockSignals(false);
        chooseTrend();
    });
    connect(trendMetric_, &QComboBox::activated, this, [this] { chooseTrend(); });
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
    connect(teamView_, &TeamView::choiceChanged, this, [this] { updateTeamWanted(); });
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { updateTeamWanted(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // The athlete, then the trials: the way a user reads the window.
    QWidget* order[] = {list_->searchBox(),
                        list_->teamFilter(),
                        list_->tree(),
                        trials_,
                        trendType_,
                        trendMetric_,
                        exclude_,
                        assign_,
                        overlay_,
                        print_,
                        pdf_,
                        rename_,
                        merge_,
                        team_,
                        useNext_};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] { list_->focusSearch(); });
    updateButtons();
}

// The table's context menu: every action on the selected trials in one place.
void AthletesWindow::buildTrialActions()
{
    openAction_ = new QAction(QStringLiteral("&Open in the main window"), trials_);
    openAction_->setObjectName(QStringLiteral("openTrial"));
    connect(openAction_, &QAction::triggered, this, [this] {
        if (state_->selectedTrials().size() == 1)
            openTrial(state_->selectedTrials().front());
    });
    excludeAction_ = new QAction(QStringLiteral("E&xclude..."), trials_);
    excludeAction_->setObjectName(QStringLiteral("excludeTrial"));
    connect(excludeAction_, &QAction::triggered, this, [this] { askExclude(); });
    noteAction_ = new QAction(QStringLiteral("&Note..."), trials_);
    noteAction_->setObjectName(QStringLiteral("noteTrial"));
    connect(noteAction_, &QAction::triggered, this, [this] { askNote(); });
    testTypeAction_ = new QAction(QStringLiteral("Set test &type..."), trials_);
    testTypeAction_->setObjectName(QStringLiteral("setTestType"));
    connect(testTypeAction_, &QAction::triggered, this, [this] { askTestType(); });
    assignAction_ = new QAction(QStringLiteral("&Assign to..."), trials_);
    assignAction_->setObjectName(QStringLiteral("assignTrials"));
    connect(assignAction_, &QAction::triggered, this, [this] { askAssign(); });
    overlayAction_ = new QAction(QStringLiteral("O&verlay"), trials_);
    overlayAction_->setObjectName(QStringLiteral("overlayTrials"));
    connect(overlayAction_, &QAction::triggered, this, [this] { askOverlay(); });
    trials_->addActions(
        {openAction_, excludeAction_, noteAction_, testTypeAction_, assignAction_, overlayAction_});
}

QList<QAction*> AthletesWindow::trialActions() const
{
    return trials_->actions();
}

void AthletesWindow::showMessage(const QString& text)
{
    message_->setText(text);
    message_->setVisible(!text.isEmpty());
}

bool AthletesWindow::reload()
{
    if (store_.worker() == nullptr) {
        showMessage(store_.problem().isEmpty()
                        ? QStringLiteral("There is no database without the program's home.")
                        : store_.problem());
        return false;
    }
    setWindowTitle(QStringLiteral("Athletes - %1").arg(state_->databaseName()));
    state_->reload();
    return true;
}

void AthletesWindow::showAthletes()
{
    const auto& athletes = state_->athletes();
    list_->setAthletes(athletes, state_->unassignedCount());
    std::set<QString, NamesInOrder> teams;
    for (const AthleteRecord& a : athletes)
        teams.insert(a.team);
    teamView_->setTeams(teams);
    if (restoreAthlete_ != 0) {
        const int64_t id = restoreAthlete_;
        restoreAthlete_ = 0;
        if (state_->athlete(id) != nullptr) {
            selectAthlete(id);
            return;
        }
        restoreTrials_.clear();
    }
    const int64_t selected = state_->selectedAthlete();
    if (selected == kUnassigned && state_->unassignedCount() == 0)
        selectAthlete(0);
    else if (selected > 0 && state_->athlete(selected) == nullptr)
        selectAthlete(0); // merged away
    else
        list_->setCurrentAthlete(selected);
    updateButtons();
}

void AthletesWindow::showTrials()
{
    trials_->setTrials(state_->trials(), state_->shownAthlete() == kUnassigned,
                       state_->selectedTrials());
    if (!restoreTrials_.empty() && state_->shownAthlete() == state_->selectedAthlete()) {
        std::vector<int64_t> ids;
        for (const int64_t id : restoreTrials_)
            if (state_->trial(id) != nullptr)
                ids.push_back(id);
        restoreTrials_.clear();
        state_->setSelectedTrials(ids);
    }
    fillTrendChoices();
    updateButtons();
}

void AthletesWindow::showSelection()
{
    trials_->selectTrials(state_->selectedTrials());
    const auto& ids = state_->selectedTrials();
    const int64_t one = ids.size() == 1 ? ids.front() : 0;
    if (trend_->input().selectedTrialId != one) {
        TrendPlotInput in = trend_->input();
        in.selectedTrialId = one;
        trend_->setInput(std::move(in));
    }
    updateButtons();
}

void AthletesWindow::fillTrendChoices()
{
    const std::vector<TestType> types = testTypesOf(state_->history());
    std::optional<TestType> type = state_->trendType();
    if (type && std::find(types.begin(), types.end(), *type) == types.end())
        type.reset();
    if (!type && !types.empty())
        type = types.front();
    trendType_->blockSignals(true);
    trendType_->clear();
    for (const TestType t : types)
        trendType_->addItem(QString::fromStdString(testTypeLabel(t)),
                            QString::fromLatin1(testTypeName(t)));
    if (type)
        trendType_->setCurrentIndex(trendType_->findData(QString::fromLatin1(testTypeName(*type))));
    trendType_->blockSignals(false);

    const QString metric = QString::fromStdString(state_->trendMetric());
    trendMetric_->blockSignals(true);
    trendMetric_->clear();
    if (type)
        for (const MainMetric& m : mainMetricsOf(*type))
            trendMetric_->addItem(QString::fromLatin1(m.label), QString::fromLatin1(m.key));
    const int keep = trendMetric_->findData(metric);
    trendMetric_->setCurrentIndex(keep >= 0 ? keep : 0);
    trendMetric_->blockSignals(false);
    // A type of this athlete's, or the choice kept for the next athlete that has one.
    if (type)
        state_->setTrend(type, trendMetric_->currentData().toString().toStdString());
    showTrend();
}

void AthletesWindow::chooseTrend()
{
    state_->setTrend(chosenTrendType(), trendMetric_->currentData().toString().toStdString());
}

std::optional<TestType> AthletesWindow::chosenTrendType() const
{
    return testTypeFromName(trendType_->currentData().toString().toStdString());
}

void AthletesWindow::setTrendMetric(TestType testType, const std::string& metric)
{
    state_->setTrend(testType, metric);
    fillTrendChoices();
}

void AthletesWindow::showTrend()
{
    // Only a type this athlete has; the choice stays for the next athlete.
    const std::optional<TestType> type = chosenTrendType();
    const std::string key = type ? trendMetric_->currentData().toString().toStdString() : "";
    TrendPlotInput in = athleteTrendInput(state_->history(), type, key, store_.home().settings.swc);
    const auto& selected = state_->selectedTrials();
    in.selectedTrialId = selected.size() == 1 ? selected.front() : 0;
    trend_->setInput(std::move(in));
}

void AthletesWindow::selectAthlete(int64_t id)
{
    list_->setCurrentAthlete(id);
    state_->selectAthlete(id);
    updateButtons();
}

bool AthletesWindow::selectTrial(int64_t trialId)
{
    if (state_->trial(trialId) == nullptr)
        return false;
    state_->setSelectedTrials({trialId});
    return true;
}

void AthletesWindow::updateButtons()
{
    const int64_t selected = state_->selectedAthlete();
    const bool athlete = selected > 0 && state_->athlete(selected) != nullptr;
    rename_->setEnabled(athlete);
    merge_->setEnabled(athlete && state_->athletes().size() > 1);
    team_->setEnabled(athlete);
    useNext_->setEnabled(athlete);
    const bool loaded = state_->shownAthlete() == selected && selected != 0;
    print_->setEnabled(athlete && loaded);
    pdf_->setEnabled(athlete && loaded);
    const auto& ids = loaded ? state_->selectedTrials() : std::vector<int64_t>();
    const TrialRecord* one = ids.size() == 1 ? state_->trial(ids.front()) : nullptr;
    const bool excluded = one != nullptr && one->excluded;
    exclude_->setEnabled(one != nullptr);
    exclude_->setText(excluded ? QStringLiteral("In&clude") : QStringLiteral("E&xclude..."));
    excludeAction_->setEnabled(one != nullptr);
    noteAction_->setEnabled(one != nullptr);
    testTypeAction_->setEnabled(one != nullptr);
    excludeAction_->setText(excluded ? QStringLiteral("In&clude") : QStringLiteral("E&xclude..."));
    openAction_->setEnabled(one != nullptr);
    assign_->setEnabled(!ids.empty() && !state_->athletes().empty());
    assignAction_->setEnabled(assign_->isEnabled());
    overlay_->setEnabled(ids.size() >= 2 && ids.size() <= kMaxOverlayCurves);
    overlayAction_->setEnabled(overlay_->isEnabled());
}

void AthletesWindow::updateTeamWanted()
{
    // Every athlete's trials are read: only while the tab is shown.
    state_->setTeamWanted(teamView_->team(), teamView_->testType(), teamView_->metric(),
                          tabs_->currentWidget() == teamView_);
}

void AthletesWindow::openTrial(int64_t trialId)
{
    const QString path = state_->filePath(trialId);
    if (path.isEmpty() && state_->trial(trialId) != nullptr) {
        // Its path names a file on the laptop that recorded it, maybe another file here.
        showMessage(QStringLiteral("The file of this trial is on the station that recorded it "
                                   "(db stations lists them); open it there."));
        return;
    }
    // The key names which of an export's trials side by side it is.
    if (!path.isEmpty() && hooks_.openTrial)
        hooks_.openTrial(path, state_->trial(trialId) != nullptr
                                   ? state_->trial(trialId)->contentHash
                                   : QString());
}

bool AthletesWindow::renameAthlete(int64_t id, const QString& name)
{
    return state_->renameAthlete(id, name);
}

bool AthletesWindow::setAthleteTeam(int64_t id, const QString& team)
{
    return state_->setTeam(id, team);
}

QString AthletesWindow::mergeQuestion(int64_t kept, int64_t gone) const
{
    const AthleteRecord* a = state_->athlete(kept);
    const AthleteRecord* b = state_->athlete(gone);
    if (a == nullptr || b == nullptr)
        return {};
    const std::map<int64_t, QString> labels = athleteLabels(state_->athletes());
    const auto named = [&](const AthleteRecord& r) { return choiceLabel(r, labels); };
    const QString moved =
        b->trialCount == 0
            ? QStringLiteral("%1 has no trials").arg(named(*b))
            : QStringLiteral("%1 of %2 %3 to %4")
                  .arg(countedText(b->trialCount, "trial", "trials"), named(*b),
                       b->trialCount == 1 ? QStringLiteral("moves") : QStringLiteral("move"),
                       named(*a));
    return QStringLiteral("Merge %1 into %2?\n\n%3; details %2 lacks are taken from %1; then %1 "
                          "is removed, its name kept to find %2 by. This cannot be undone.")
        .arg(named(*b), named(*a), moved);
}

bool AthletesWindow::mergeAthletes(int64_t kept, int64_t gone)
{
    return state_->mergeAthletes(kept, gone);
}

bool AthletesWindow::excludeTrial(int64_t trialId, const QString& reason)
{
    return state_->excludeTrial(trialId, reason);
}

bool AthletesWindow::includeTrial(int64_t trialId)
{
    return state_->includeTrial(trialId);
}

bool AthletesWindow::setTrialTestType(int64_t trialId, TestType type,
                                      std::optional<double> boxHeightM)
{
    return state_->setTrialTestType(trialId, type, boxHeightM);
}

bool AthletesWindow::assignTrials(const std::vector<int64_t>& trialIds, int64_t athleteId)
{
    return state_->assignTrials(trialIds, athleteId);
}

SubjectInfo AthletesWindow::subjectOfSelected() const
{
    const AthleteRecord* a = state_->athlete(state_->selectedAthlete());
    return a != nullptr ? subjectOfAthlete(*a) : SubjectInfo{};
}

void AthletesWindow::useSelectedForNextTest()
{
    if (state_->athlete(state_->selectedAthlete()) == nullptr || !hooks_.useForNextTest)
        return;
    hooks_.useForNextTest(subjectOfSelected());
}

void AthletesWindow::askRename()
{
    const AthleteRecord* a = state_->athlete(state_->selectedAthlete());
    if (a == nullptr)
        return;
    const int64_t id = a->id;
    QInputDialog dlg(this);
    dlg.setObjectName(QStringLiteral("renameDialog"));
    const QString title = QStringLiteral("Rename athlete");
    dlg.setWindowTitle(title);
    dlg.setLabelText(QStringLiteral("New name of %1:").arg(a->name));
    dlg.setTextValue(a->name);
    // The title whole in the frame, however short the name; the dialog's layout sets its
    // least size from its parts.
    if (auto* edit = dlg.findChild<QLineEdit*>())
        edit->setMinimumWidth(widthForTitle(dlg, title));
    if (dlg.exec() == QDialog::Accepted)
        (void)renameAthlete(id, dlg.textValue());
}

void AthletesWindow::askTeam()
{
    const AthleteRecord* a = state_->athlete(state_->selectedAthlete());
    if (a == nullptr)
        return;
    const AthleteRecord athlete = *a;
    QStringList teams;
    for (const AthleteRecord& r : state_->athletes())
        if (!r.team.isEmpty() && !teams.contains(r.team))
            teams << r.team;
    std::sort(teams.begin(), teams.end(), nameLess);
    teams.prepend(QString());
    bool ok = false;
    const QString team = QInputDialog::getItem(
        this, QStringLiteral("Set team"),
        QStringLiteral("Team of %1 (empty for none):").arg(athlete.name), teams,
        std::max<int>(0, static_cast<int>(teams.indexOf(athlete.team))), true, &ok);
    if (ok)
        (void)setAthleteTeam(athlete.id, team);
}

void AthletesWindow::askMerge()
{
    const AthleteRecord* kept = state_->athlete(state_->selectedAthlete());
    if (kept == nullptr)
        return;
    const AthleteRecord keptAthlete = *kept;
    QStringList names;
    std::vector<int64_t> ids;
    const std::map<int64_t, QString> labels = athleteLabels(state_->athletes());
    for (const AthleteRecord& r : state_->athletes()) {
        if (r.id == keptAthlete.id)
            continue;
        names << QStringLiteral("%1 - %2 (id %3)")
                     .arg(choiceLabel(r, labels), countedText(r.trialCount, "trial", "trials"))
                     .arg(r.id);
        ids.push_back(r.id);
    }
    if (names.isEmpty())
        return;
    bool ok = false;
    const QString choice = QInputDialog::getItem(
        this, QStringLiteral("Merge athletes"),
        QStringLiteral("Athlete to merge into %1:").arg(keptAthlete.name), names, 0, false, &ok);
    if (!ok)
        return;
    const int64_t gone = ids[static_cast<size_t>(names.indexOf(choice))];
    if (askYesNo(this, mergeQuestion(keptAthlete.id, gone)) == MessageAnswer::Yes)
        (void)mergeAthletes(keptAthlete.id, gone);
}

void AthletesWindow::askExclude()
{
    const auto& ids = state_->selectedTrials();
    const TrialRecord* t = ids.size() == 1 ? state_->trial(ids.front()) : nullptr;
    if (t == nullptr)
        return;
    const int64_t id = t->id;
    if (t->excluded) {
        (void)includeTrial(id);
        return;
    }
    // OK waits for a reason: an exclusion without one cannot be understood later.
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("excludeDialog"));
    dlg.setWindowTitle(QStringLiteral("Exclude trial"));
    auto* layout = new QVBoxLayout(&dlg);
    auto* question =
        new QLabel(QStringLiteral("Why is this trial left out of the baselines and trends?"), &dlg);
    auto* reason = new QLineEdit(&dlg);
    reason->setObjectName(QStringLiteral("reason"));
    question->setBuddy(reason);
    auto* hint = new QLabel(
        QStringLiteral("A trial is excluded with a reason; it is shown with the trial and in the "
                       "athlete report."),
        &dlg);
    hint->setObjectName(QStringLiteral("hint"));
    hint->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(QStringLiteral("E&xclude"));
    ok->setEnabled(false);
    connect(reason, &QLineEdit::textChanged, ok,
            [ok](const QString& text) { ok->setEnabled(!text.trimmed().isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(question);
    layout->addWidget(reason);
    layout->addWidget(hint);
    layout->addWidget(buttons);
    dlg.setMinimumWidth(420);
    if (dlg.exec() == QDialog::Accepted)
        (void)excludeTrial(id, reason->text());
}

void AthletesWindow::askNote()
{
    const auto& ids = state_->selectedTrials();
    const TrialRecord* t = ids.size() == 1 ? state_->trial(ids.front()) : nullptr;
    if (t == nullptr)
        return;
    const int64_t id = t->id;
    // An empty note clears the one there is.
    bool ok = false;
    const QString note = QInputDialog::getText(
        this, QStringLiteral("Note"),
        QStringLiteral("A note on this trial (shown with it and in the athlete report; empty "
                       "clears it):"),
        QLineEdit::Normal, t->notes, &ok);
    if (ok)
        (void)setTrialNote(id, note);
}

bool AthletesWindow::setTrialNote(int64_t trialId, const QString& note)
{
    return state_->setTrialNote(trialId, note);
}

void AthletesWindow::askTestType()
{
    const auto& ids = state_->selectedTrials();
    const TrialRecord* t = ids.size() == 1 ? state_->trial(ids.front()) : nullptr;
    if (t == nullptr)
        return;
    const int64_t id = t->id;
    const double lastBoxHeight = t->boxHeightM.value_or(0.40);
    // Only the types the file's kind can hold: a jump is a power test, the rest force tests.
    const bool power = t->kind == QLatin1String("power");
    std::vector<TestType> types;
    for (const TestType type : {TestType::Countermovement, TestType::Squat, TestType::Drop,
                                TestType::Hops, TestType::Isometric, TestType::Force})
        if (power == (type == TestType::Countermovement || type == TestType::Squat))
            types.push_back(type);
    QStringList names;
    int current = 0;
    for (size_t i = 0; i < types.size(); ++i) {
        names << QString::fromStdString(testTypeLabel(types[i]));
        if (types[i] == t->testType)
            current = static_cast<int>(i);
    }
    bool ok = false;
    const QString choice = QInputDialog::getItem(
        this, QStringLiteral("Set test type"),
        QStringLiteral("The test this trial was (its metrics are computed again from its file):"),
        names, current, false, &ok);
    if (!ok)
        return;
    const TestType type = types[static_cast<size_t>(names.indexOf(choice))];
    std::optional<double> boxHeight;
    if (type == TestType::Drop) {
        const double height = QInputDialog::getDouble(this, QStringLiteral("Set test type"),
                                                      QStringLiteral("Box height (m):"),
                                                      lastBoxHeight, 0.05, 1.50, 2, &ok);
        if (!ok)
            return;
        boxHeight = height;
    }
    (void)setTrialTestType(id, type, boxHeight);
}

void AthletesWindow::askAssign()
{
    const std::vector<int64_t> ids = state_->selectedTrials();
    if (ids.empty() || state_->athletes().empty())
        return;
    QStringList names;
    std::vector<int64_t> athletes;
    const std::map<int64_t, QString> labels = athleteLabels(state_->athletes());
    for (const AthleteRecord& r : state_->athletes()) {
        names << QStringLiteral("%1 (id %2)").arg(choiceLabel(r, labels)).arg(r.id);
        athletes.push_back(r.id);
    }
    bool ok = false;
    const QString label =
        ids.size() == 1 ? QStringLiteral("Athlete of the selected trial:")
                        : QStringLiteral("Athlete of the %1 selected trials:").arg(ids.size());
    const QString choice =
        QInputDialog::getItem(this, QStringLiteral("Assign trials"), label, names, 0, false, &ok);
    if (!ok)
        return;
    (void)assignTrials(ids, athletes[static_cast<size_t>(names.indexOf(choice))]);
}

OverlayWindow* AthletesWindow::showOverlay(QString& error)
{
    std::vector<OverlayTrial> chosen;
    for (const int64_t id : state_->selectedTrials())
        if (const TrialRecord* t = state_->trial(id))
            chosen.push_back({*t, state_->filePath(id)});
    OverlayInput input;
    if (!overlayOfTrials(std::move(chosen), store_.home().settings.analysis, input, error))
        return nullptr;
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

void AthletesWindow::printReport(QPrinter& printer) const
{
    AthleteReportInput in;
    in.history = &state_->history();
    in.swc = store_.home().settings.swc;
    printPages(
        printer, [&in](const SurfaceRect& area) { return athleteReportPageCount(in, area); },
        [&in](DrawSurface& s, const SurfaceRect& area, int page) {
            drawAthleteReportPage(s, area, in, page);
        });
}

bool AthletesWindow::writeReport(const QString& path, QString& error) const
{
    AthleteReportInput in;
    in.history = &state_->history();
    in.swc = store_.home().settings.swc;
    std::string why;
    const bool ok = writePageFile(
        path.toLocal8Bit().toStdString(),
        [&in](const SurfaceRect& area) { return athleteReportPageCount(in, area); },
        [&in](DrawSurface& s, const SurfaceRect& area, int page) {
            drawAthleteReportPage(s, area, in, page);
        },
        why);
    error = QString::fromStdString(why);
    return ok;
}

void AthletesWindow::askPrint()
{
    if (state_->athlete(state_->shownAthlete()) == nullptr)
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dlg(&printer, this);
    if (dlg.exec() == QDialog::Accepted)
        printReport(printer);
}

void AthletesWindow::askPdf()
{
    if (state_->athlete(state_->shownAthlete()) == nullptr)
        return;
    QString name = QString::fromStdString(state_->history().name)
                       .simplified()
                       .replace(QLatin1Char(' '), QLatin1Char('_'));
    name.remove(QLatin1Char('/'));
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Athlete report as PDF"),
        QDir(store_.home().dataDirectory).filePath(name + QStringLiteral("_report.pdf")),
        QStringLiteral("PDF files (*.pdf)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!writeReport(path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? path
                                                                               : path + ".pdf",
                     error))
        messageBox(this, error, MessageIcon::Warning);
}

void AthletesWindow::showTeamStatus(const std::optional<QString>& team, TestType testType,
                                    const std::string& metric)
{
    teamView_->choose(team, testType, QString::fromStdString(metric));
    if (tabs_->currentWidget() != teamView_)
        tabs_->setCurrentWidget(teamView_); // reads the status
    else
        updateTeamWanted();
}

void AthletesWindow::printTeamPage(QPrinter& printer) const
{
    teamView_->printPage(printer);
}

void AthletesWindow::placeBeside(QWidget* mainWindow)
{
    QScreen* screen = mainWindow != nullptr ? mainWindow->screen() : this->screen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    QSettings ini(store_.home().settingsPath, QSettings::IniFormat);
    const QRect kept =
        store_.hasHome() ? ini.value(kSettingsGroup + "/geometry").toRect() : QRect();
    const QRect frame = mainWindow != nullptr ? mainWindow->frameGeometry() : QRect();
    const QRect client = mainWindow != nullptr ? mainWindow->geometry() : QRect();
    if (kept.isValid()) {
        setGeometry(keepOnScreen(kept, frame, client, area));
    } else if (mainWindow != nullptr) {
        BesidePlacement p;
        p.mainFrame = frame;
        p.mainClient = client;
        p.contentTop = client.top();
        p.statusBarTop = frame.bottom();
        if (auto* main = qobject_cast<QMainWindow*>(mainWindow)) {
            if (const QWidget* view = main->centralWidget())
                p.contentTop = view->mapToGlobal(QPoint(0, 0)).y();
            p.statusBarTop = main->statusBar()->mapToGlobal(QPoint(0, 0)).y();
        }
        p.wanted = size();
        p.minimum = minimumSizeHint().expandedTo(QSize(720, 420));
        p.screen = area;
        setGeometry(::placeBeside(p));
    }
    placed_ = true;
}

void AthletesWindow::restoreSettings()
{
    if (!store_.hasHome())
        return;
    QSettings ini(store_.home().settingsPath, QSettings::IniFormat);
    ini.beginGroup(kSettingsGroup);
    restoreAthlete_ = ini.value(QStringLiteral("athlete")).toLongLong();
    for (const QString& id :
         ini.value(QStringLiteral("trials")).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        restoreTrials_.push_back(id.toLongLong());
    if (const auto type =
            testTypeFromName(ini.value(QStringLiteral("trend_test")).toString().toStdString()))
        state_->setTrend(type, ini.value(QStringLiteral("trend_metric")).toString().toStdString());
    if (ini.value(QStringLiteral("tab")).toInt() == 1)
        tabs_->setCurrentWidget(teamView_);
    ini.endGroup();
}

void AthletesWindow::keepSettings() const
{
    if (!store_.hasHome() || !placed_)
        return;
    QSettings ini(store_.home().settingsPath, QSettings::IniFormat);
    ini.beginGroup(kSettingsGroup);
    ini.setValue(QStringLiteral("geometry"), geometry());
    const int64_t athlete = restoreAthlete_ != 0 ? restoreAthlete_ : state_->selectedAthlete();
    ini.setValue(QStringLiteral("athlete"), QVariant::fromValue<qlonglong>(athlete));
    QStringList trials;
    for (const int64_t id : state_->selectedTrials())
        trials << QString::number(id);
    ini.setValue(QStringLiteral("trials"), trials.join(QLatin1Char(' ')));
    if (const auto type = state_->trendType()) {
        ini.setValue(QStringLiteral("trend_test"), QString::fromLatin1(testTypeName(*type)));
        ini.setValue(QStringLiteral("trend_metric"), QString::fromStdString(state_->trendMetric()));
    }
    ini.setValue(QStringLiteral("tab"), tabs_->currentWidget() == teamView_ ? 1 : 0);
    ini.endGroup();
}

void AthletesWindow::keyPressEvent(QKeyEvent* event)
{
    // Esc that no part of the window took (an open drop-down closes itself first) closes it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AthletesWindow::closeEvent(QCloseEvent* event)
{
    keepSettings();
    QWidget::closeEvent(event);
}
