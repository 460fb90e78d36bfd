#include "gui/features/report_list.h"

#include "core/render/list_header.h"
#include "core/render/view_state.h"
#include "core/reports/analysis_report.h"
#include "core/reports/report_lists.h"
#include "gui/toolkit/painter_surface.h"
#include "gui/toolkit/text_codec.h"

#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>

#include <QFontMetrics>
#include <QStyle>
#include <algorithm>

namespace {

// The list drops down under the box, as a drop-down list does. The popup kind that some styles
// use instead measures every item for its width first, which takes most of a second for 61000.
class DropDownListStyle : public QProxyStyle
{
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override
    {
        if (hint == SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

// One for every combo box; the application owns it and outlives the widgets.
QStyle* dropDownListStyle()
{
    static QPointer<DropDownListStyle> style;
    if (!style) {
        style = new DropDownListStyle;
        style->setParent(qApp);
    }
    return style;
}

} // namespace

ReportTableModel::ReportTableModel(const ReportTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table)
{
}

int ReportTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : table_.rowCount();
}

int ReportTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : table_.columnCount();
}

QVariant ReportTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return fromCp1252(std::string(table_.cell(index.row(), index.column())));
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    // A cell cut short to keep the other columns in sight shows itself whole here.
    if (role == Qt::ToolTipRole)
        return fromCp1252(std::string(table_.cell(index.row(), index.column())));
    return {};
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= table_.columnCount())
        return {};
    return fromCp1252(std::string(table_.columnTable()[section].title));
}

IntervalComboModel::IntervalComboModel(QObject* parent) : QAbstractListModel(parent) {}

void IntervalComboModel::setItems(const std::string& prefix, int32_t count)
{
    beginResetModel();
    prefix_ = fromCp1252(prefix);
    count_ = std::max(count, 0);
    endResetModel();
}

int IntervalComboModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count_;
}

QVariant IntervalComboModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count_)
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return prefix_ + QString::number(index.row() + 1);
    return {};
}

void setComboItems(QComboBox& combo, IntervalComboModel& model, int selection)
{
    const QSignalBlocker block(&combo);
    // Measuring every item for the box's width would read all 61000 of them.
    combo.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    if (combo.style() != dropDownListStyle())
        combo.setStyle(dropDownListStyle());
    if (combo.model() != &model)
        combo.setModel(&model);
    if (auto* popup = qobject_cast<QListView*>(combo.view()))
        popup->setUniformItemSizes(true);
    combo.setCurrentIndex(selection >= 0 && selection < model.count() ? selection : -1);
}

TwoLineHeader::TwoLineHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(false);
    setSortIndicatorShown(false);
    setStretchLastSection(false);
    setDefaultAlignment(Qt::AlignCenter);
}

QSize TwoLineHeader::sizeHint() const
{
    return QSize(QHeaderView::sizeHint().width(), kListHeaderHeight);
}

void TwoLineHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    const QString title =
        model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
    PainterSurface surface(*painter, font());
    surface.selectPen(kBlack);
    drawHeaderTitle(surface, {rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1},
                    toCp1252(title));
}

ReportList::ReportList(QWidget* parent) : QTreeView(parent), model_(report_)
{
    setObjectName(QStringLiteral("reportList"));
    setHeader(new TwoLineHeader(this));
    setModel(&model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setFrameShape(QFrame::Box);
    setFocusPolicy(Qt::StrongFocus);
    // The selection stays visible while another control has the focus.
    QPalette p = palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight,
               p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText,
               p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);
}

template <class Fill> void ReportList::rebuild(Fill fill)
{
    model_.beginChange();
    fill();
    model_.endChange();
    const ColumnTable& table = report_.columnTable();
    std::vector<int> widths;
    int total = 0;
    for (int32_t i = 0; i < table.count(); ++i) {
        widths.push_back(std::max(table[i].screenWidth, widestCell(i)));
        total += widths.back();
    }
    // A long text (an analysis's flag sentence) in the first column must not push the values
    // and units out of sight: that column gives up what the list lacks, down to its own width.
    const int room = kReportListRect.right - kReportListRect.left - 2 * frameWidth() -
                     style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    if (!widths.empty() && total > room && widths.size() > 1)
        widths[0] = std::max(table[0].screenWidth, widths[0] - (total - room));
    for (int32_t i = 0; i < table.count(); ++i)
        setColumnWidth(i, widths[static_cast<size_t>(i)]);
}

int ReportList::widestCell(int32_t column) const
{
    // The padded cells of the classic lists are widest at the ends (the largest interval
    // numbers are last); a long list is measured there only, so it still shows at once.
    constexpr int32_t kEnds = 100;
    const int32_t rows = report_.rowCount();
    const QFontMetrics metrics(font());
    int widest = 0;
    auto measure = [&](int32_t r) {
        const std::string_view text = report_.cell(r, column);
        widest = std::max(widest, metrics.horizontalAdvance(fromCp1252(std::string(text))));
    };
    for (int32_t r = 0; r < std::min(rows, kEnds); ++r)
        measure(r);
    for (int32_t r = std::max(kEnds, rows - kEnds); r < rows; ++r)
        measure(r);
    if (widest == 0)
        return 0;
    // The cell's margins on both sides, as the item delegate draws them.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return widest + 2 * margin + 4;
}

void ReportList::clearReport()
{
    rebuild([this] { report_.clearReport(); });
}

void ReportList::fillIntervalReport(const TestRecord& test, int32_t interval, bool repetitions)
{
    rebuild([&] { ::fillIntervalReport(report_, test, interval, repetitions); });
}

void ReportList::fillSummaryReport(const TestRecord& test)
{
    rebuild([&] { ::fillSummaryReport(report_, test); });
}

void ReportList::fillHCalculReport(const TestRecord& test, const AppSettings& settings)
{
    rebuild([&] { ::fillHCalculReport(report_, test, settings); });
}

void ReportList::fillAnalysisReport(const AnalysisResult& result)
{
    rebuild([&] { fillTestAnalysisReport(report_, result, NumberStyle::fromLocale()); });
}

std::vector<int32_t> ReportList::selectedRows() const
{
    std::vector<int32_t> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}
