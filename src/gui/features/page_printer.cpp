#include "gui/features/page_printer.h"

#include "gui/resources/resource_ids.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QToolBar>
#include <algorithm>

namespace {

PageDrawer printedPageDrawer(const PrintedPageInput& input)
{
    return [&input](DrawSurface& surface, const SurfaceRect& printable, int page) {
        (void)printPage(surface, printable, input, page);
    };
}

} // namespace

void paintPrintedPageOn(QPainter& painter, const QPageLayout& layout, int dpi,
                        const PrintedPageInput& input, int32_t page)
{
    paintPage(painter, layout, dpi, printedPageDrawer(input), page);
}

void paintPrintedPage(QPrinter& printer, const PrintedPageInput& input)
{
    const int32_t pages = printedPageCount(printableArea(printer.pageLayout()), input);
    (void)printPages(printer, pages, printedPageDrawer(input));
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
