// Every text of every dialog and dialog bar fits into its control at the dialog font.

#include "gui/resources/menus.h"
#include "gui/toolkit/control_builder.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

TEST(DialogLayouts, NoTextIsClipped)
{
    // A new dialog or bar has to be added here by hand to be covered.
    const int ids[] = {dlg::About,    dlg::Comm,     dlg::Subject, dlg::Perform,
                       dlg::Check,    dlg::Yaxes,    dlg::Calib,   dlg::Weight,
                       bar::Interval, bar::BarGraph, bar::Curve,   bar::Stop};
    for (int id : ids) {
        const DialogTemplate* tpl = dialogTemplate(id);
        ASSERT_NE(tpl, nullptr) << id;
        QWidget parent;
        // The font is set before the controls are built so that they inherit it. The units come
        // from the same font, which keeps control sizes and text widths comparable.
        parent.setFont(dialogFont());
        const DialogUnits units = DialogUnits::of(dialogFont());
        buildControls(&parent, *tpl, units);
        // The search is recursive, so controls nested inside other controls are measured too.
        // Kinds that match no branch below, such as edit fields, go unchecked.
        for (QWidget* w : parent.findChildren<QWidget*>()) {
            const QFontMetrics fm(w->font());
            const int width = w->width();
            if (auto* label = qobject_cast<QLabel*>(w)) {
                if (label->text().isEmpty())
                    continue;
                // Each line has to fit the width on its own, while the height must hold all of
                // them: three lines need three times the font height.
                const QStringList lines = label->text().split(QLatin1Char('\n'));
                for (const QString& line : lines)
                    EXPECT_LE(fm.horizontalAdvance(line.trimmed()), width)
                        << "template " << id << ": " << line.toStdString();
                EXPECT_LE(fm.height() * lines.size(), label->height())
                    << "template " << id << ": " << label->text().toStdString();
            } else if (auto* button = qobject_cast<QPushButton*>(w)) {
                // Six pixels are kept for the button's frame. This branch must come before the
                // QAbstractButton one, because a QPushButton is also a QAbstractButton.
                EXPECT_LE(fm.horizontalAdvance(button->text()) + 6, width)
                    << "template " << id << ": " << button->text().toStdString();
                EXPECT_LE(fm.height(), button->height()) << id;
            } else if (auto* check = qobject_cast<QAbstractButton*>(w)) {
                // The size hint includes the indicator beside the text, which the bare text width
                // would miss.
                EXPECT_LE(check->sizeHint().width(), width)
                    << "template " << id << ": " << check->text().toStdString();
            } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
                EXPECT_LE(fm.horizontalAdvance(box->title()) + 12, width)
                    << "template " << id << ": " << box->title().toStdString();
            }
        }
    }
}
