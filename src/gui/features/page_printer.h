#pragma once

// Print, Print Preview and Print Setup of the one-page report the view shows. The printer and
// its options are kept from one command to the next. UI thread only.

#include "gui/features/view_feature.h"
#include "core/render/printed_page.h"

#include <functional>
#include <memory>

class QPrinter;
class QPainter;

// Draws the page onto a printer (or the preview's printer): 0.1 mm from the top-left corner of
// the printable area, clipped to it.
void paintPrintedPage(QPrinter& printer, const PrintedPageInput& input);

class PagePrinter : public ViewFeature
{
  public:
    // report: the rows of the list report shown, read at print time.
    PagePrinter(const ViewContext& context, std::function<const ReportTable*()> report);
    ~PagePrinter() override;

    bool onCommand(int id) override;

    QPrinter& printer();
    PrintedPageInput pageInput() const;

  private:
    std::function<const ReportTable*()> report_;
    std::unique_ptr<QPrinter> printer_;
};
