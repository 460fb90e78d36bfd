#pragma once

// The Team view tab of the athletes window: each athlete's latest session against their own
// baseline on one metric of one test type ("Drop jump: RSI"), for a team or everyone, drawn as
// the printed team page, with Print. Says which team, test and metric the user wants; shows the
// status it is given. UI thread only.

#include "core/reports/athlete_history.h"
#include "store/athlete_names.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <set>

class QComboBox;
class QPrinter;
class SurfaceWidget;

class TeamView : public QWidget
{
    Q_OBJECT

  public:
    explicit TeamView(QWidget* parent = nullptr);

    // The teams to choose from ("" for athletes without one); keeps the choice.
    void setTeams(const std::set<QString, NamesInOrder>& teams);
    void setStatus(const TeamStatus& status);
    const TeamStatus& status() const { return status_; }
    // Chooses a team (none: everyone) and a metric of a test type, quietly.
    void choose(const std::optional<QString>& team, TestType testType, const QString& metric);
    std::optional<QString> team() const;
    TestType testType() const;
    QString metric() const;
    void printPage(QPrinter& printer) const;

  signals:
    // The user chose another team or metric.
    void choiceChanged();

  private:
    QComboBox* team_;
    QComboBox* metric_;
    SurfaceWidget* page_;
    TeamStatus status_;
};
