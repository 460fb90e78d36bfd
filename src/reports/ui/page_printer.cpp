#include "reports/ui/page_printer.h"

#include "resources/resource_ids.h"

#include <QPrintDialog>
#include <QPrinter>

PagePrinter::PagePrinter(const ViewContext& context) : ViewFeature(context) {}

PagePrinter::~PagePrinter() = default;

QPrinter& PagePrinter::printer()
{
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

bool PagePrinter::onCommand(int id)
{
    switch (id) {
    case cmd::PrintSetup: {
        // The printer and its options, kept for the next Print.
        QPrintDialog dlg(&printer(), ctx_.host.widget());
        dlg.setWindowTitle(QStringLiteral("Print Setup"));
        dlg.setOption(QAbstractPrintDialog::PrintToFile, true);
        dlg.exec();
        return true;
    }
    case cmd::Print:
    case cmd::PrintPreview:
        return true;
    default:
        return false;
    }
}
