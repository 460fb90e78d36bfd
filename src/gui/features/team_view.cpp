#include "gui/features/team_view.h"

#include "core/render/athlete_pages.h"
#include "gui/features/surface_widget.h"
#include "gui/toolkit/page_pictures.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

TeamView::TeamView(QWidget* parent)
    : QWidget(parent), team_(new QComboBox(this)), metric_(new QComboBox(this)),
      page_(new SurfaceWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    team_->setObjectName(QStringLiteral("teamStatusTeam"));
    team_->addItem(QStringLiteral("All athletes"));
    metric_->setObjectName(QStringLiteral("teamStatusMetric"));
    // The longest "test: metric" would widen the whole window: the box takes the room there is
    // (the list shows every one whole).
    metric_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    metric_->setMinimumContentsLength(16);
    // Each test's own metrics: a drop jump's height is never compared with a countermovement
    // jump's.
    for (const TestType type : allTestTypes())
        for (const MainMetric& m : mainMetricsOf(type))
            metric_->addItem(
                QString::fromStdString(testMetricLabel(type, m.key)),
                QStringList{QString::fromLatin1(testTypeName(type)), QString::fromLatin1(m.key)});
    // Mnemonics apart from those of the athlete buttons beside the tab.
    auto* print = new QPushButton(QStringLiteral("Pr&int..."), this);
    print->setObjectName(QStringLiteral("printTeam"));
    auto* teamLabel = new QLabel(QStringLiteral("Te&am:"), this);
    teamLabel->setBuddy(team_);
    auto* metricLabel = new QLabel(QStringLiteral("Metri&c:"), this);
    metricLabel->setBuddy(metric_);
    row->addWidget(teamLabel);
    row->addWidget(team_);
    row->addWidget(metricLabel);
    row->addWidget(metric_, 3);
    row->addStretch(1);
    row->addWidget(print);
    layout->addLayout(row);
    page_->setObjectName(QStringLiteral("teamPage"));
    page_->setDraw(
        [this](DrawSurface& s, const SurfaceRect& area) { drawTeamPage(s, area, status_); });
    // Every athlete on one page that scrolls.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("teamScroll"));
    scroll->setWidgetResizable(true);
    scroll->setWidget(page_);
    layout->addWidget(scroll, 1);

    connect(team_, &QComboBox::currentIndexChanged, this, &TeamView::choiceChanged);
    connect(metric_, &QComboBox::currentIndexChanged, this, &TeamView::choiceChanged);
    connect(print, &QPushButton::clicked, this, [this] {
        QPrinter printer(QPrinter::HighResolution);
        QPrintDialog dlg(&printer, this);
        if (dlg.exec() == QDialog::Accepted)
            printPage(printer);
    });
}

void TeamView::setTeams(const std::set<QString, NamesInOrder>& teams)
{
    const QVariant chosen = team_->currentData();
    team_->blockSignals(true);
    team_->clear();
    team_->addItem(QStringLiteral("All athletes"));
    for (const QString& t : teams)
        team_->addItem(t.isEmpty() ? QStringLiteral("(no team)") : t, t);
    const int index = chosen.isValid() ? team_->findData(chosen) : 0;
    team_->setCurrentIndex(std::max(index, 0));
    team_->blockSignals(false);
    if (chosen.isValid() && index < 0)
        emit choiceChanged(); // the team chosen is no more
}

void TeamView::setStatus(const TeamStatus& status)
{
    status_ = status;
    // The surface widget draws 10 pixels in from each edge.
    page_->setMinimumHeight(teamPageHeight(status_, false) + 20);
    page_->update();
}

void TeamView::choose(const std::optional<QString>& team, TestType testType, const QString& metric)
{
    const int t = team ? team_->findData(*team) : 0;
    const int m =
        metric_->findData(QStringList{QString::fromLatin1(testTypeName(testType)), metric});
    team_->blockSignals(true);
    team_->setCurrentIndex(std::max(t, 0));
    team_->blockSignals(false);
    metric_->blockSignals(true);
    metric_->setCurrentIndex(std::max(m, 0));
    metric_->blockSignals(false);
}

std::optional<QString> TeamView::team() const
{
    const QVariant team = team_->currentData();
    return team.isValid() ? std::optional<QString>(team.toString()) : std::nullopt;
}

TestType TeamView::testType() const
{
    const QStringList choice = metric_->currentData().toStringList();
    return testTypeFromName(choice.value(0).toStdString()).value_or(TestType::Countermovement);
}

QString TeamView::metric() const
{
    return metric_->currentData().toStringList().value(1);
}

void TeamView::printPage(QPrinter& printer) const
{
    printPages(
        printer, [this](const SurfaceRect& area) { return teamPageCount(status_, area); },
        [this](DrawSurface& s, const SurfaceRect& area, int page) {
            drawTeamPage(s, area, status_, page);
        });
}
