/*
 * Turns a dialog template into live widgets. DialogUnits measures a font and converts template
 * coordinates to pixels; buildControls walks the template in order, has makeControl create each
 * widget, then places it, groups radio buttons and records it by id. The widgets and button groups
 * are children of parent, so the maps in BuiltControls only point at them and own nothing. The
 * text functions at the end pick the setter or getter by widget class.
 */
#include "gui/toolkit/control_builder.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

QFont dialogFont()
{
    // Liberation Sans is metric-compatible with the sans-serif faces the dialog layouts were
    // drawn for; a fixed pixel size keeps the layouts independent of the screen's DPI setting.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(12);
    return font;
}

DialogUnits DialogUnits::of(const QFont& font)
{
    const QFontMetrics fm(font);
    const int letters = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    DialogUnits units;
    // Averages the 52 letters and rounds to the nearest pixel: 312 pixels give 312 / 26 = 12 and
    // (12 + 1) / 2 = 6, while 338 pixels give 13 and then 7.
    units.baseWidth = (letters / 26 + 1) / 2;
    units.baseHeight = fm.height();
    return units;
}

QRect DialogUnits::toPixels(int x, int y, int width, int height) const
{
    // Both edges are converted and the size is their difference, so neighbours meet despite the
    // truncating division. With baseWidth 6, x = 1 and width = 1 run from pixel 1 to pixel 3, and
    // a control at x = 2 starts at 3; converting the width alone would give 1 and leave a gap.
    const int left = x * baseWidth / 4;
    const int top = y * baseHeight / 8;
    const int right = (x + width) * baseWidth / 4;
    const int bottom = (y + height) * baseHeight / 8;
    return QRect(left, top, right - left, bottom - top);
}

QSize DialogUnits::toPixels(int width, int height) const
{
    return QSize(width * baseWidth / 4, height * baseHeight / 8);
}

namespace {

QWidget* makeControl(QWidget* parent, const ControlTemplate& c)
{
    const QString text = QString::fromLatin1(c.text ? c.text : "");
    switch (c.kind) {
    case ControlKind::GroupBox: {
        // The frame runs through the middle of the title, so that controls placed just below
        // the title stay inside the frame as the layouts expect.
        auto* box = new QGroupBox(text, parent);
        box->setStyleSheet(QStringLiteral(
            "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 0.5em; }"
            "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
            " left: 6px; padding: 0px 2px; top: 0px; }"));
        return box;
    }
    case ControlKind::Text:
    case ControlKind::CenteredText: {
        auto* label = new QLabel(text, parent);
        label->setWordWrap(true);
        label->setAlignment((c.kind == ControlKind::Text ? Qt::AlignLeft : Qt::AlignHCenter) |
                            Qt::AlignTop);
        // Stops QLabel from detecting rich text, so characters that look like markup are shown as
        // written.
        label->setTextFormat(Qt::PlainText);
        return label;
    }
    case ControlKind::PushButton:
    case ControlKind::DefaultButton: {
        auto* button = new QPushButton(text, parent);
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then
        // press whichever has the focus instead of the template's default button.
        button->setAutoDefault(false);
        button->setDefault(c.kind == ControlKind::DefaultButton);
        return button;
    }
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(text, parent);
        edit->setReadOnly(c.style & kReadOnly);
        if (c.style & kCentered)
            edit->setAlignment(Qt::AlignCenter);
        if (c.style & kDigitsOnly) {
            // Only typing is restricted; the program itself may still put a sign in.
            edit->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]*")), edit));
        }
        return edit;
    }
    case ControlKind::RadioButton:
        return new QRadioButton(text, parent);
    case ControlKind::CheckBox:
        return new QCheckBox(text, parent);
    case ControlKind::ComboList:
        return new QComboBox(parent);
    case ControlKind::ProgressBar: {
        auto* bar = new QProgressBar(parent);
        bar->setTextVisible(false);
        bar->setRange(0, 100);
        bar->setValue(0);
        return bar;
    }
    case ControlKind::Picture: {
        auto* label = new QLabel(parent);
        // For a picture the template text is the file or resource name of the image, which is then
        // scaled to the control's rectangle.
        label->setPixmap(QPixmap(text));
        label->setScaledContents(true);
        return label;
    }
    }
    // Reached only for a kind without a case above; buildControls skips such an entry.
    return nullptr;
}

} // namespace

BuiltControls buildControls(QWidget* parent, const DialogTemplate& tpl, const DialogUnits& units)
{
    BuiltControls built;
    QButtonGroup* group = nullptr;
    int groupFirst = 0;
    bool previousWasRadio = false;
    for (const ControlTemplate& c : tpl.controls) {
        QWidget* w = makeControl(parent, c);
        if (!w)
            continue;
        QRect geometry = units.toPixels(c.x, c.y, c.width, c.height);
        if (c.kind == ControlKind::ComboList) {
            // The template height is that of the dropped list; the closed box is one line.
            geometry.setHeight(w->sizeHint().height());
        }
        w->setGeometry(geometry);
        // An explicit hide keeps the control hidden when the parent is shown later.
        if (c.style & kHidden)
            w->hide();
        if (c.kind == ControlKind::RadioButton) {
            // A group starts at the first radio button, at kGroupStart, or after any other kind of
            // control. Radio buttons 10 and 11, a label, then radio button 12 give group 10 with
            // two buttons and group 12 with one.
            if (!group || (c.style & kGroupStart) || !previousWasRadio) {
                group = new QButtonGroup(parent);
                groupFirst = c.id;
                built.radioGroup.insert(groupFirst, group);
            }
            // The cast relies on makeControl returning a QRadioButton for this kind. Buttons join
            // in template order, which DataExchange::radio uses as their index.
            group->addButton(static_cast<QRadioButton*>(w), c.id);
            built.radioGroupOf.insert(c.id, groupFirst);
        }
        previousWasRadio = c.kind == ControlKind::RadioButton;
        // Controls with kIdStatic cannot be looked up by id. Any other id used twice finds the
        // later control.
        if (c.id != kIdStatic)
            built.byId.insert(c.id, w);
        w->setProperty("controlId", c.id);
    }
    return built;
}

void setControlText(QWidget* control, const QString& text)
{
    // qobject_cast yields null for a null pointer, so an id without a control ends up doing
    // nothing here and gives an empty text in controlText.
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
}

QString controlText(const QWidget* control)
{
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    return {};
}
