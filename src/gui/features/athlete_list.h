#pragma once

// The athletes of the athletes window: a search box that filters as you type (Ctrl+F in the
// window; Down or Return goes to the first athlete shown), a team filter and the list (name,
// team, trials; sortable, "Unassigned trials" pinned on top), with a hint of what fills an
// empty database. Shows what it is given; says which athlete the user chose. UI thread only.

#include "store/athlete_store.h"

#include <QWidget>

#include <cstdint>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;

class AthleteList : public QWidget
{
    Q_OBJECT

  public:
    explicit AthleteList(QWidget* parent = nullptr);

    // The athletes, and how many trials wait for one (0: no "Unassigned trials" row). Keeps the
    // filters and the current athlete.
    void setAthletes(const std::vector<AthleteRecord>& athletes, int unassigned);
    // Makes the athlete current without saying so (0: none).
    void setCurrentAthlete(int64_t id);
    int64_t currentAthlete() const;

    // Athletes listed and not hidden by the search or the team filter.
    int visibleAthletes() const;
    // Moves the focus to the search box, its text selected.
    void focusSearch();

    QLineEdit* searchBox() const { return search_; }
    QComboBox* teamFilter() const { return teamFilter_; }
    QTreeWidget* tree() const { return tree_; }

  signals:
    // The user chose an athlete (AthletesState::kUnassigned for the unassigned trials).
    void athleteChosen(qint64 id);

  private:
    void applyFilter();

    QLineEdit* search_;
    QComboBox* teamFilter_;
    QTreeWidget* tree_;
    QLabel* emptyHint_;
};
