#include "gui/features/page_printer.h"

#include "gui/toolkit/painter_surface.h"
#include "gui/resources/resource_ids.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QGuiApplication>
#include <QScreen>
#include <QToolBar>
#include <algorithm>
#include <cmath>

SurfaceRect printableArea(const QPageLayout& layout)
{
    const QRectF mm = layout.paintRect(QPageLayout::Millimeter);
    return {0, 0, static_cast<int32_t>(mm.width() * 10.0),
            -static_cast<int32_t>(mm.height() * 10.0)};
}

void paintPrintedPageOn(QPainter& painter, const QPageLayout& layout, int dpi,
                        const PrintedPageInput& input, int32_t page)
{
    // The boxes' edges lie on the printable area's left, top and right sides, and a pen is
    // centred on its line: clipped at the edge, half of it went, and at a preview's scale all
    // of it. Half a millimetre of the margin keeps them; below, the long classic lists stay
    // cut at the printable area.
    const int margin = static_cast<int>(std::ceil(dpi * 0.5 / 25.4));
    const QSize size = layout.paintRectPixels(dpi).size();
    painter.save();
    painter.setClipRect(QRect(-margin, -margin, size.width() + 2 * margin, size.height() + margin));
    {
        PainterSurface surface = PainterSurface::forPrint(painter, defaultPrintFont(), dpi, dpi);
        (void)printPage(surface, printableArea(layout), input, page);
    }
    painter.restore();
}

void paintPrintedPage(QPrinter& printer, const PrintedPageInput& input)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    const QPageLayout layout = printer.pageLayout();
    const int32_t pages = printedPageCount(printableArea(layout), input);
    int32_t first = 0;
    int32_t last = pages - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::clamp<int32_t>(printer.fromPage() - 1, 0, pages - 1);
        last = std::clamp<int32_t>(printer.toPage() - 1, first, pages - 1);
    }
    for (int32_t page = first; page <= last; ++page) {
        if (page > first)
            printer.newPage();
        paintPrintedPageOn(painter, layout, printer.resolution(), input, page);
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

int32_t PagePrinter::pageCount()
{
    return printedPageCount(printableArea(printer().pageLayout()), pageInput());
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
        // One page, or the pages of a long analysis.
        const int32_t pages = pageCount();
        dlg.setMinMax(1, pages);
        if (pages > 1)
            dlg.setOption(QAbstractPrintDialog::PrintPageRange, true);
        printer().setPrintRange(QPrinter::AllPages);
        if (dlg.exec() == QDialog::Accepted)
            paintPrintedPage(printer(), pageInput());
        return true;
    }
    case cmd::PrintPreview: {
        QPrintPreviewDialog dlg(&printer(), ctx_.host.widget());
        printer().setPrintRange(QPrinter::AllPages);
        QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested,
                         [this](QPrinter* p) { paintPrintedPage(*p, pageInput()); });
        dlg.resize(previewSize(dlg));
        dlg.exec();
        return true;
    }
    default:
        return false;
    }
}

QSize previewSize(const QWidget& dialog)
{
    // Room for a whole page and the whole toolbar, within the screen.
    QSize size(900, 1000);
    if (const auto* bar = dialog.findChild<QToolBar*>())
        size.setWidth(std::max(size.width(), bar->sizeHint().width() + 40));
    const QScreen* screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen();
    if (screen)
        size = size.boundedTo(screen->availableGeometry().size() * 0.95);
    return size;
}
