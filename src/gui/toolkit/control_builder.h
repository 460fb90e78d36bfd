#pragma once

// Builds the controls of a dialog template into a parent widget, converting dialog units with
// the dialog font's average character size.

#include "gui/toolkit/dialog_template.h"

#include <QFont>
#include <QMap>
#include <QRect>
#include <QSize>

class QButtonGroup;
class QWidget;

// The dialog font: the stand-in for 8-point "MS Sans Serif" on this system.
QFont dialogFont();

// Pixels per dialog unit of a font: base width = average character width, base height =
// line height; x pixels = x * base width / 4, y pixels = y * base height / 8.
struct DialogUnits
{
    int baseWidth = 6;
    int baseHeight = 13;

    static DialogUnits of(const QFont& font);
    QRect toPixels(int x, int y, int width, int height) const;
    QSize toPixels(int width, int height) const;
};

struct BuiltControls
{
    QMap<int, QWidget*> byId;            // controls with an id
    QMap<int, QButtonGroup*> radioGroup; // first radio id of each group -> its group
    QMap<int, int> radioGroupOf;         // any radio id -> first radio id of its group
};

// Creates every control as a child of parent and returns them by id. Buttons are plain
// widgets: the caller connects them.
BuiltControls buildControls(QWidget* parent, const DialogTemplate& tpl, const DialogUnits& units);

// The text of an edit, a static text or a button; other controls have none.
void setControlText(QWidget* control, const QString& text);
QString controlText(const QWidget* control);
