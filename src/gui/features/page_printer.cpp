#include "gui/features/page_printer.h"

#include "gui/toolkit/painter_surface.h"
#include "gui/resources/resource_ids.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

void paintPrintedPage(QPrinter& printer, const PrintedPageInput& input)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    const QPageLayout layout = printer.pageLayout();
    const QRectF mm = layout.paintRect(QPageLayout::Millimeter);
    const SurfaceRect printable{0, 0, static_cast<int32_t>(mm.width() * 10.0),
                                -static_cast<int32_t>(mm.height() * 10.0)};
    painter.setClipRect(QRect(QPoint(0, 0), layout.paintRectPixels(printer.resolution()).size()));
    {
        PainterSurface surface = PainterSurface::forPrint(
            painter, defaultPrintFont(), printer.resolution(), printer.resolution());
        (void)printPage(surface, printable, input);
    }
    painter.end();
}

PagePrinter::PagePrinter(const ViewContext& context, std::function<const ReportTable*()> report)
    : ViewFeature(context), report_(std::move(report))
{
}

PagePrinter::~PagePrinter() = default;

QPrinter& PagePrinter::printer()
{
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setFromTo(1, 1);
    }
    return *printer_;
}

PrintedPageInput PagePrinter::pageInput() const
{
    return {&ctx_.view, &ctx_.state.test, &ctx_.state.settings, &ctx_.state.subject,
            report_ ? report_() : nullptr};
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
    case cmd::Print: {
        QPrintDialog dlg(&printer(), ctx_.host.widget());
        dlg.setOption(QAbstractPrintDialog::PrintToFile, true);
        dlg.setMinMax(1, 1); // the report is one page
        if (dlg.exec() == QDialog::Accepted)
            paintPrintedPage(printer(), pageInput());
        return true;
    }
    case cmd::PrintPreview: {
        QPrintPreviewDialog dlg(&printer(), ctx_.host.widget());
        QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested,
                         [this](QPrinter* p) { paintPrintedPage(*p, pageInput()); });
        dlg.exec();
        return true;
    }
    default:
        return false;
    }
}
