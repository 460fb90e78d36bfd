#pragma once

// The program's resources in one place: command and control ids, the menu, the toolbar, the
// string table and every dialog template.

#include "platform/dialog_template.h"

#include <vector>

// Commands of the menu and toolbar.
namespace cmd {
inline constexpr int SubjectInfo = 32771;
inline constexpr int Perform = 32772;
inline constexpr int Check = 32773;
inline constexpr int Calibration = 32774;
inline constexpr int Setup = 32776;
inline constexpr int Save = 32781;
inline constexpr int PowerExer = 32782;
inline constexpr int GraphSetup = 32783;
inline constexpr int Digital = 32785;
inline constexpr int BarGraph = 32786;
inline constexpr int CurveGraph = 32787;
inline constexpr int Summary = 32820;
inline constexpr int HCalcul = 32821;
inline constexpr int OpenPower = 32824;
inline constexpr int DigitalRepetition = 32825;
inline constexpr int OpenForce = 57601;
inline constexpr int PrintSetup = 57606;
inline constexpr int Print = 57607;
inline constexpr int PrintPreview = 57609;
inline constexpr int About = 57664;
inline constexpr int Exit = 57665;

// Internal commands that no menu offers.
inline constexpr int CurveTick = 32790;
inline constexpr int BarTick = 32791;
inline constexpr int ResetView = 32822;
} // namespace cmd

// Controls of the dialog bars; their commands go to the view.
namespace bar {
inline constexpr int Interval = 138;
inline constexpr int BarGraph = 139;
inline constexpr int Curve = 140;
inline constexpr int Stop = 144;

inline constexpr int IntervalCombo = 32801;
inline constexpr int CopyAll = 32810;
inline constexpr int Copy = 32811;
inline constexpr int ExportXml = 32812;
inline constexpr int Zoom = 32813;
inline constexpr int XrLeft = 32814;
inline constexpr int XrRight = 32815;
inline constexpr int XlLeft = 32816;
inline constexpr int XlRight = 32817;
inline constexpr int PreviousBar = 1044;
inline constexpr int NextBar = 1045;
inline constexpr int StopButton = 1047;
inline constexpr int Y1Combo = 1069;
inline constexpr int Y1Label = 1070;
inline constexpr int Y2Combo = 1071;
inline constexpr int Y2Label = 1072;
inline constexpr int WholeGraph = 1078;
inline constexpr int RecalculateCorrected = 1079;
inline constexpr int Recalculate = 1080;
inline constexpr int Results = 1081;
inline constexpr int GInterval = 1083;
} // namespace bar

// Dialog templates by id.
namespace dlg {
inline constexpr int About = 100;
inline constexpr int Comm = 132;
inline constexpr int Subject = 133;
inline constexpr int Perform = 134;
inline constexpr int Check = 135;
inline constexpr int Yaxes = 142;
inline constexpr int Calib = 143;
inline constexpr int Weight = 145;
} // namespace dlg

// The report list's child id in the view.
inline constexpr int kReportListId = 1049;

// Texts of the window.
inline constexpr const char* kDocumentTitle = "Sarvatek";
inline constexpr const char* kWindowTitle = "tensa42";
inline constexpr const char* kIdleStatusText = "Ready";
inline constexpr const char* kErrorInCommunication = "Error in communication";

// One menu item or toolbar button. text: as the menu shows it, "\t" before the accelerator.
struct CommandResource
{
    int id;
    const char* text;
    const char* status; // status-bar text
    const char* tip;    // tooltip
    const char* icon;   // resource path of the toolbar image, nullptr when not on the toolbar
};

struct MenuResource
{
    const char* title;
    std::vector<int> items; // 0 = separator
};

const std::vector<CommandResource>& commandResources();
const CommandResource* commandResource(int id);
const std::vector<MenuResource>& menuResource();
// Toolbar buttons in order, 0 = separator.
const std::vector<int>& toolbarResource();

// The template of a dialog or dialog bar; nullptr for an unknown id.
const DialogTemplate* dialogTemplate(int id);

// Registers the images of the toolbar, the window icon and the About box; safe to repeat.
void initAppResources();
