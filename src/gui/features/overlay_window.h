#pragma once

// The overlay of two to six trials of one test type on one graph, aligned at take-off (jumps)
// or at the onset (force tests), in a window of its own with Print. UI thread only.

#include "core/analysis/analysis_options.h"
#include "core/render/overlay_graph.h"
#include "store/athlete_store.h"

#include <QString>
#include <QWidget>

#include <vector>

class QPrinter;

// A trial of the database with its file's absolute path.
struct OverlayTrial
{
    TrialRecord trial;
    QString path;
};

// The overlay of the trials, their files read and aligned as the home's analyses find take-off
// or onset; labelled by athlete, date and height (or peak force). False, with the reason, when
// they are not two to six of one test type or a file cannot be read.
[[nodiscard]] bool overlayOfTrials(std::vector<OverlayTrial> trials, const AnalysisOptions& options,
                                   OverlayInput& input, QString& error);

class OverlayWindow : public QWidget
{
  public:
    OverlayWindow(OverlayInput input, QWidget* parent);
    const OverlayInput& input() const { return input_; }
    void print(QPrinter& printer) const;

  private:
    OverlayInput input_;
};
