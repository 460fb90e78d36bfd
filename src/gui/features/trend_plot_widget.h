#pragma once

// A trend plot on screen: the same drawing as the printed report and the command line's
// picture, with the mouse mapped to the trials through the plot's layout, which is computed
// from the input and the widget's size without drawing. UI thread only.

#include "core/render/trend_plot.h"

#include <QString>
#include <QWidget>

class TrendPlotWidget : public QWidget
{
    Q_OBJECT

  public:
    explicit TrendPlotWidget(QWidget* parent = nullptr);
    void setInput(TrendPlotInput input);
    const TrendPlotInput& input() const { return input_; }
    // Where the points are at the widget's present size.
    const TrendPlotLayout& layout() const { return layout_; }
    // The text shown for the point under the mouse; empty when none.
    const QString& hoverText() const { return hoverText_; }
    QSize sizeHint() const override { return {520, 260}; }

  signals:
    void trialClicked(qint64 trialId);
    void hoverTextChanged(const QString& text);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void layOut();

    TrendPlotInput input_;
    TrendPlotLayout layout_;
    QString hoverText_;
};
