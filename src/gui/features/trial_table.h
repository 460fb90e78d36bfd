#pragma once

// The trials of the athlete shown in the athletes window: flags first (⚠ with the quality
// flags' codes, the reasons as tooltip; an excluded trial greyed and struck through, with its
// reason), then date, the stored test type and the main metrics of the test types among the
// trials (the result card's: a drop jump's RSI and contact time, a pull's RFD 0-200 ms; a name
// and unit that several tests share is one column, each row showing its own test's); sortable,
// several rows may be selected. A double-click or Return asks to open a trial; the context menu
// holds the window's trial actions. Shows what it is given. UI thread only.

#include "store/athlete_store.h"

#include <QTableWidget>

#include <cstdint>
#include <vector>

class TrialTable : public QTableWidget
{
    Q_OBJECT

  public:
    // The columns before the metrics.
    enum Column
    {
        FlagsColumn,
        DateColumn,
        TestColumn,
        FirstMetricColumn
    };

    explicit TrialTable(QWidget* parent = nullptr);

    // The trials; unassigned: their subjects' names as the file gives them, in the tooltips.
    // The rows of selected are selected again.
    void setTrials(const std::vector<TrialRecord>& trials, bool unassigned,
                   const std::vector<int64_t>& selected);
    int64_t trialIdOfRow(int row) const;
    int rowOfTrial(int64_t trialId) const;
    std::vector<int64_t> selectedTrials() const;
    // Selects exactly these trials' rows (quietly), the first one scrolled to.
    void selectTrials(const std::vector<int64_t>& ids);

  signals:
    // The user changed the selection.
    void trialsSelected(const std::vector<int64_t>& ids);
    void openRequested(qint64 trialId);
};
