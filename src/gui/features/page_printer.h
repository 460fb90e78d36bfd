#pragma once

// Print, Print Preview and Print Setup of the report the view shows: one page, or the pages of
// a long analysis. The printer and its options are kept from one command to the next. UI thread
// only.

#include "core/render/printed_page.h"
#include "gui/features/view_feature.h"
#include "gui/toolkit/page_pictures.h"

#include <functional>
#include <memory>

class QPageLayout;
class QPrinter;
class QPainter;
class QSize;
class QWidget;

// Draws the pages onto a printer (or the preview's printer) with the page painter, those of its
// page range when one was chosen.
void paintPrintedPage(QPrinter& printer, const PrintedPageInput& input);

// One page on a painter whose origin is the printable area's top-left corner at dpi, as the
// page painter draws it.
void paintPrintedPageOn(QPainter& painter, const QPageLayout& layout, int dpi,
                        const PrintedPageInput& input, int32_t page);

// The size Print Preview opens at: a page and its whole toolbar, within the screen.
QSize previewSize(const QWidget& dialog);

class PagePrinter : public ViewFeature
{
  public:
    // report: the rows of the list report shown, read at print time.
    PagePrinter(const ViewContext& context, std::function<const ReportTable*()> report);
    ~PagePrinter() override;

    bool onCommand(int id) override;

    QPrinter& printer();
    PrintedPageInput pageInput() const;
    int32_t pageCount();

  private:
    std::function<const ReportTable*()> report_;
    std::unique_ptr<QPrinter> printer_;
};
