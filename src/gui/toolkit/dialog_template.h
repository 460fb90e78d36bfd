#pragma once

// Dialog templates as data: every dialog and dialog bar of the program is a table of controls
// with positions and sizes in dialog units, built into widgets by one builder
// (control_builder.h). Dialog units scale with the dialog font: x in quarters of the font's
// average character width, y in eighths of its height.

#include <cstdint>
#include <vector>

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdStatic = -1;

enum class ControlKind
{
    GroupBox,
    Text,         // left-aligned static text
    CenteredText, // centred static text; "\n" breaks the line
    PushButton,
    DefaultButton,
    Edit,
    RadioButton,
    CheckBox,
    ComboList, // drop-down list, no typing
    ProgressBar,
    Picture, // text = resource path of the image
};

enum ControlStyle : uint32_t
{
    kStyleNone = 0,
    kReadOnly = 1u << 0,
    kDigitsOnly = 1u << 1, // edit accepts only digits
    kCentered = 1u << 2,   // edit text centred
    kGroupStart = 1u << 3, // first radio button of a group
    kHidden = 1u << 4,
};

struct ControlTemplate
{
    ControlKind kind;
    int id;
    const char* text; // as it reads, Latin-1/ASCII
    int x;
    int y;
    int width;
    int height;
    uint32_t style = kStyleNone;
};

struct DialogTemplate
{
    int id;
    const char* caption; // nullptr for dialog bars
    int width;
    int height;
    bool closeBox;
    std::vector<ControlTemplate> controls;
};
