#pragma once

// Command, dialog-bar, template and control ids of the program in one place, shared by the
// templates, the dialogs, the view and the frame.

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
inline constexpr int JumpAnalysis = 32826;
inline constexpr int ForceAnalysis = 32827;
inline constexpr int ImportFolder = 32828;
inline constexpr int DatabaseSetup = 32829;
inline constexpr int Athletes = 32850;
inline constexpr int EndSession = 32851;
inline constexpr int AnalysisSettings = 32852;
inline constexpr int TestingDay = 32853;
inline constexpr int Protocols = 32854;
inline constexpr int DayBoard = 32855;
inline constexpr int OpenRecording = 32856;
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
inline constexpr int CopyTable = 32840;
inline constexpr int ExportCsv = 32841;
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
inline constexpr int Fit = 1084;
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

// Controls of the dialogs, by dialog; the templates and the dialogs both use these.
namespace ctl {
namespace about {
inline constexpr int Picture = 131;
}
namespace comm {
inline constexpr int GradientOn = 1020;
inline constexpr int GradientOff = 1021;
inline constexpr int DisplayPeaks = 1025;
inline constexpr int WithoutValues = 1027;
} // namespace comm
namespace subject {
inline constexpr int Name = 1002;
inline constexpr int Age = 1003;
inline constexpr int Weight = 1004;
inline constexpr int Height = 1005;
inline constexpr int Comment1 = 1006;
inline constexpr int Comment2 = 1007;
inline constexpr int Comment3 = 1008;
inline constexpr int Female = 1026;
inline constexpr int Male = 1028;
} // namespace subject
namespace perform {
inline constexpr int Time = 1037;
inline constexpr int Repetitions = 1027;
inline constexpr int TestValue = 1038;
inline constexpr int Unit = 1040;
inline constexpr int StartForce = 1039;
} // namespace perform
namespace check {
inline constexpr int Force = 1041;
}
namespace yaxes {
// MIN, MAX and STEP of F, a, v, h, P run row by row from 1002 to 1016.
inline constexpr int First = 1002;
inline constexpr int edit(int row, int column)
{
    return First + row * 3 + column;
}
} // namespace yaxes
namespace calib {
inline constexpr int OffsetGo = 1050;
inline constexpr int Offset = 1003;
inline constexpr int Progress = 1063;
inline constexpr int Weight = 1002;
inline constexpr int WeightGo = 1051;
inline constexpr int Gain = 1004;
inline constexpr int OffsetResult = 1064;
inline constexpr int GainResult = 1065;
} // namespace calib
namespace weight {
inline constexpr int Time = 1002;
inline constexpr int StartForce = 1039;
inline constexpr int Prompt = 32800;
inline constexpr int Go = 1048;
inline constexpr int BodyMass = 1003;
inline constexpr int Progress = 1063;
} // namespace weight
} // namespace ctl

// Texts of the window and of messages more than one place shows.
inline constexpr const char* kDocumentTitle = "Sarvatek";
inline constexpr const char* kWindowTitle = "tensa42";
inline constexpr const char* kIdleStatusText = "Ready";
inline constexpr const char* kErrorInCommunication = "Error in communication";
