#pragma once

// The report list of the main view: a list over the core ReportTable, which stays the one
// source of the text that the list shows, the page prints, Copy copies and Export xml writes.
// The header draws every column title on two lines on grey. The model reads the cells only
// when they are shown, so a report of 61000 rows appears as fast as one of ten.
//
// UI thread only.

#include "core/analysis/test_analysis.h"
#include "core/model/settings.h"
#include "core/model/test_record.h"
#include "core/reports/report_table.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QTreeView>

#include <cstdint>
#include <string>
#include <vector>

class QComboBox;

// The cells of a ReportTable, right-aligned like the list's columns. Wrap every change of the
// table in beginChange/endChange.
class ReportTableModel : public QAbstractTableModel
{
    Q_OBJECT

  public:
    explicit ReportTableModel(const ReportTable& table, QObject* parent = nullptr);

    void beginChange() { beginResetModel(); }
    void endChange() { endResetModel(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    const ReportTable& table_;
};

// The items of the interval combo box: prefix followed by k for k = 1 … count, made when
// shown instead of stored (the Digital report of a full recording offers 61000).
class IntervalComboModel : public QAbstractListModel
{
    Q_OBJECT

  public:
    explicit IntervalComboModel(QObject* parent = nullptr);

    void setItems(const std::string& prefix, int32_t count);
    int32_t count() const { return count_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  private:
    QString prefix_;
    int32_t count_ = 0;
};

// Puts the model behind the combo box and selects selection. The list drops down under the box
// and lays the items out as equal rows; nothing measures all of them.
void setComboItems(QComboBox& combo, IntervalComboModel& model, int selection);

// The list's header: 48 pixels high, each title drawn by drawHeaderTitle. Clicks sort nothing.
class TwoLineHeader : public QHeaderView
{
    Q_OBJECT

  public:
    explicit TwoLineHeader(QWidget* parent = nullptr);

    QSize sizeHint() const override;

  protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

class ReportList : public QTreeView
{
    Q_OBJECT

  public:
    explicit ReportList(QWidget* parent = nullptr);

    const ReportTable& report() const { return report_; }

    // Every row, then every column.
    void clearReport();
    // The four reports; each expects a cleared list, as the view's commands leave it.
    void fillIntervalReport(const TestRecord& test, int32_t interval, bool repetitions);
    void fillSummaryReport(const TestRecord& test);
    void fillHCalculReport(const TestRecord& test, const AppSettings& settings);
    // The result of a phase analysis.
    void fillAnalysisReport(const AnalysisResult& result);

    // The selected rows in ascending order.
    std::vector<int32_t> selectedRows() const;

  private:
    template <class Fill> void rebuild(Fill fill);
    // Pixels that the column's longest text needs; 0 for an empty column.
    int widestCell(int32_t column) const;

    ReportTable report_;
    ReportTableModel model_;
};
