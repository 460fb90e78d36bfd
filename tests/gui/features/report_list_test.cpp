/*
 * Fills the report list from made-up force tests and checks what a user would see: cell texts,
 * column widths, the painted header, row selection and the copied text. The list tests build a
 * record with forceTest, fill a ReportList from it and read the result back through the Qt model
 * or from the pixels. The last test covers the combo box, whose items come from a model that is
 * set first and then handed to setComboItems.
 */
#include "gui/features/report_list.h"

#include "core/reports/clipboard_text.h"
#include "core/render/list_header.h"

#include <QComboBox>
#include <QImage>
#include <QItemSelectionModel>
#include <QListView>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <memory>
#include <QFontMetrics>

namespace {

// Sample i holds 100 + i % 50, and the zero offset leaves it unchanged in the report: samples 3
// and 53 both read 103. The count is not checked here; the tests ask for kMaxSamples at most.
std::unique_ptr<TestRecord> forceTest(int32_t samples)
{
    auto test = std::make_unique<TestRecord>();
    test->sampleCount = samples;
    test->calibration.offset = 0.0f;
    for (int32_t i = 0; i < samples; ++i)
        test->samples[static_cast<size_t>(i)] = 100 + i % 50;
    return test;
}

QString cellText(const ReportList& list, int row, int column)
{
    return list.model()->index(row, column).data().toString();
}

TEST(ForceList, ListsTheReportTableWhole)
{
    const auto test = forceTest(kMaxSamples);
    ReportList list;
    list.resize(720, 330);
    list.fillIntervalReport(*test, 1, false);
    ASSERT_EQ(list.model()->rowCount(), kMaxSamples);
    ASSERT_EQ(list.model()->columnCount(), 2);
    // At least the layout's widths; wider where the longest text needs it.
    EXPECT_GE(list.columnWidth(0), 120);
    EXPECT_EQ(list.columnWidth(1), 150);
    for (int row : {0, 1234, kMaxSamples - 1})
        for (int column : {0, 1})
            EXPECT_EQ(cellText(list, row, column).toStdString(), list.report().cell(row, column));
    // Rows count from 0 but labels from 1, so the last row, 60999, is labelled 61000.
    EXPECT_EQ(cellText(list, kMaxSamples - 1, 0), QStringLiteral("   61000 -   61000"));
    EXPECT_EQ(list.model()->index(5, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(list.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Force\n(N)"));

    list.clearReport();
    EXPECT_EQ(list.model()->rowCount(), 0);
    EXPECT_EQ(list.model()->columnCount(), 0);
    EXPECT_EQ(list.report().columnCount(), 0);
}

// Digital at a large interval: "10001 - 11000" must be read whole, not elided.
TEST(ForceList, FirstColumnIsAsWideAsItsLongestText)
{
    const auto test = forceTest(kMaxSamples);
    // Interval 1 gives 61000 rows, 1000 gives 61 and 30000 gives 3, the last one covering the 1000
    // samples left over.
    for (int32_t interval : {1, 1000, 30000}) {
        SCOPED_TRACE(interval);
        ReportList list;
        list.resize(720, 330);
        list.show();
        list.fillIntervalReport(*test, interval, false);
        const QFontMetrics metrics(list.font());
        // Looks at about fifty rows: 61000 rows are taken in steps of 1220. With fewer than 50
        // rows the division gives 0, and max keeps the step at 1 so that the loop ends.
        for (int row = 0; row < list.model()->rowCount();
             row += std::max(1, list.model()->rowCount() / 50)) {
            const QString text = cellText(list, row, 0);
            // The delegate keeps a few pixels of margin on either side of the text.
            EXPECT_LE(metrics.horizontalAdvance(text) + 6, list.columnWidth(0))
                << text.toStdString();
        }
        // The steps can miss the last row, which has the largest numbers: steps of 1220 stop at
        // row 59780.
        const QString last = cellText(list, list.model()->rowCount() - 1, 0);
        EXPECT_LE(metrics.horizontalAdvance(last) + 6, list.columnWidth(0)) << last.toStdString();
    }
}

TEST(ForceList, SelectsWholeRowsSeveralAtOnceInRowOrder)
{
    const auto test = forceTest(20);
    ReportList list;
    list.fillIntervalReport(*test, 1, false);
    EXPECT_EQ(list.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list.selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_FALSE(list.isSortingEnabled());
    EXPECT_FALSE(list.header()->sectionsClickable());
    auto* selection = list.selectionModel();
    // Row 7 is selected before row 3 and through another column; the result must still be in row
    // order.
    selection->select(list.model()->index(7, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(list.model()->index(3, 1),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(list.selectedRows(), (std::vector<int32_t>{3, 7}));
    const auto rows = list.selectedRows();
    EXPECT_EQ(copySelectedText(list.report(), rows), "Time interval  Force  \r\n(ms)  (N)  \r\n"
                                                     "       4 -       4   103\r\n"
                                                     "       8 -       8   107\r\n");
}

TEST(ForceList, HeaderIsFortyEightPixelsOfGreyTitles)
{
    const auto test = forceTest(30);
    ReportList list;
    list.resize(720, 330);
    list.fillIntervalReport(*test, 1, false);
    list.show();
    EXPECT_EQ(list.header()->height(), kListHeaderHeight);
    // The rows begin 48 pixels below the top of the list's client area.
    EXPECT_EQ(list.viewport()->y() - list.frameWidth(), kListHeaderHeight);
    EXPECT_EQ(list.visualRect(list.model()->index(0, 0)).top(), 0);

    const QImage header = list.header()->grab().toImage();
    const QRgb grey = qRgb(200, 200, 200);
    EXPECT_EQ(header.pixel(60, 1), grey);          // inside the first title, above its text
    EXPECT_EQ(header.pixel(0, 20), qRgb(0, 0, 0)); // its outline
    // The first column is 120 pixels wide here, so its outline ends at x 119 and the next title's
    // starts at 120.
    EXPECT_EQ(header.pixel(119, 20), qRgb(0, 0, 0));
    EXPECT_EQ(header.pixel(120, 20), qRgb(0, 0, 0)); // the next title's outline
    // Some black text on each of the two lines of a title.
    auto hasText = [&](int top, int bottom) {
        // Text is darker than 100 while the background is 200; x from 2 to 117 leaves out the
        // outlines, which are black as well.
        for (int y = top; y < bottom; ++y)
            for (int x = 2; x < 118; ++x)
                if (qGray(header.pixel(x, y)) < 100)
                    return true;
        return false;
    };
    EXPECT_TRUE(hasText(3, 22));
    EXPECT_TRUE(hasText(23, 42));
    EXPECT_FALSE(hasText(43, 47));
}

TEST(IntervalCombo, SixtyOneThousandItemsFromAModel)
{
    // Declared before the combo box so that it is destroyed after it.
    IntervalComboModel model;
    QComboBox combo;
    model.setItems("Time (ms) ", kMaxSamples);
    setComboItems(combo, model, 0);
    EXPECT_EQ(combo.count(), kMaxSamples);
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("Time (ms) 1"));
    EXPECT_EQ(combo.itemText(kMaxSamples - 1), QStringLiteral("Time (ms) 61000"));

    // Refilled for the repetitions; selecting an item reports its index.
    model.setItems("Repetiton (#) ", 3);
    setComboItems(combo, model, 0);
    EXPECT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(2), QStringLiteral("Repetiton (#) 3"));
    int reported = -1;
    // Connected after the refill, so reported holds only what setCurrentIndex causes.
    QObject::connect(&combo, &QComboBox::currentIndexChanged, [&](int i) { reported = i; });
    combo.setCurrentIndex(2);
    EXPECT_EQ(reported, 2);

    // With no items there is no index 0 to select, so the combo box ends at -1.
    model.setItems("Time (ms) ", 0);
    setComboItems(combo, model, 0);
    EXPECT_EQ(combo.currentIndex(), -1);
}

} // namespace
