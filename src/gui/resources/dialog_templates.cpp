#include "gui/resources/dialog_templates.h"

#include "gui/resources/resource_ids.h"

#include <map>

namespace {

using K = ControlKind;

const DialogTemplate kAbout{
    dlg::About,
    "About Kavro_Tensa42_Vigor42",
    243,
    94,
    true,
    {
        {K::Picture, ctl::about::Picture, ":/about/force_plate.svg", 31, 19, 80, 55},
        {K::Text, kIdStatic, "Tensa42 Vigor42", 149, 22, 80, 8},
        {K::Text, kIdStatic, "ver 1.1", 149, 35, 80, 8},
        {K::Text, kIdStatic, "Force plate measurement", 149, 48, 90, 8},
        {K::DefaultButton, kIdOk, "OK", 149, 63, 50, 14},
    }};

const DialogTemplate kComm{
    dlg::Comm,
    "Setup",
    162,
    152,
    true,
    {
        {K::GroupBox, kIdStatic, "Force gradient graphics", 7, 19, 86, 43},
        {K::RadioButton, ctl::comm::GradientOn, "ON", 15, 30, 27, 10, kGroupStart},
        {K::RadioButton, ctl::comm::GradientOff, "OFF", 15, 45, 29, 10},
        {K::GroupBox, kIdStatic, "Online Display", 7, 71, 135, 42},
        {K::RadioButton, ctl::comm::DisplayPeaks, "Display peak values", 19, 83, 79, 10,
         kGroupStart},
        {K::RadioButton, ctl::comm::WithoutValues, "Without display values", 19, 98, 87, 10},
        {K::DefaultButton, kIdOk, "OK", 7, 123, 50, 14},
        {K::PushButton, kIdCancel, "Cancel", 105, 125, 50, 14},
    }};

const DialogTemplate kSubject{
    dlg::Subject,
    "Subject dialog",
    305,
    222,
    true,
    {
        {K::Text, kIdStatic, "Name", 15, 15, 20, 8},
        {K::Edit, ctl::subject::Name, "", 15, 25, 276, 12},
        {K::GroupBox, kIdStatic, "Sex", 15, 50, 63, 40},
        {K::RadioButton, ctl::subject::Female, "female", 25, 60, 37, 10, kGroupStart},
        {K::RadioButton, ctl::subject::Male, "male", 25, 75, 31, 10},
        {K::Text, kIdStatic, "Age", 100, 55, 14, 8},
        {K::Edit, ctl::subject::Age, "", 100, 70, 35, 12, kDigitsOnly | kCentered},
        {K::Text, kIdStatic, "Weight", 160, 55, 24, 8},
        {K::Edit, ctl::subject::Weight, "", 160, 70, 35, 12, kDigitsOnly | kCentered},
        {K::Text, kIdStatic, "Height", 220, 55, 22, 8},
        {K::Edit, ctl::subject::Height, "", 220, 70, 35, 12, kDigitsOnly | kCentered},
        {K::Text, kIdStatic, "Comment 1", 15, 100, 36, 8},
        {K::Edit, ctl::subject::Comment1, "", 15, 112, 276, 12},
        {K::Text, kIdStatic, "Comment 2", 15, 130, 36, 8},
        {K::Edit, ctl::subject::Comment2, "", 15, 142, 276, 12},
        {K::Text, kIdStatic, "Comment 3", 15, 160, 36, 8},
        {K::Edit, ctl::subject::Comment3, "", 15, 172, 276, 12},
        {K::DefaultButton, kIdOk, "OK", 7, 201, 50, 14},
        {K::PushButton, kIdCancel, "Cancel", 248, 201, 50, 14},
    }};

const DialogTemplate kPerform{
    dlg::Perform,
    "Perform dialog",
    284,
    187,
    true,
    {
        {K::GroupBox, kIdStatic, "", 31, 20, 99, 40},
        {K::RadioButton, ctl::perform::Time, "Time", 39, 30, 31, 10, kGroupStart},
        {K::RadioButton, ctl::perform::Repetitions, "Number of repetions", 39, 44, 79, 10},
        {K::Edit, ctl::perform::TestValue, "", 149, 35, 40, 14},
        {K::Text, ctl::perform::Unit, "(s/#)", 197, 39, 16, 8},
        {K::Text, kIdStatic, "Start Force:", 91, 74, 38, 8},
        {K::Edit, ctl::perform::StartForce, "", 148, 72, 40, 14},
        {K::Text, kIdStatic, " (N)", 195, 74, 12, 8},
        {K::DefaultButton, kIdOk, "OK", 55, 150, 50, 14},
        {K::PushButton, kIdCancel, "Cancel", 173, 151, 50, 14},
    }};

const DialogTemplate kCheck{dlg::Check,
                            "Check dialog",
                            186,
                            95,
                            true,
                            {
                                {K::Text, kIdStatic, "Actual force (kp): ", 23, 36, 57, 8},
                                {K::Edit, ctl::check::Force, "", 89, 34, 40, 14},
                                {K::DefaultButton, kIdOk, "OK", 69, 67, 35, 14},
                            }};

const DialogTemplate kYaxes{
    dlg::Yaxes,
    "Y-axes settings & Graph options",
    279,
    174,
    true,
    {
        {K::Text, kIdStatic, "MIN", 90, 15, 20, 8},
        {K::Text, kIdStatic, "MAX", 145, 15, 20, 8},
        {K::Text, kIdStatic, "STEP", 200, 15, 20, 8},
        {K::Text, kIdStatic, "F (N)", 23, 33, 45, 8},
        {K::Edit, ctl::yaxes::edit(0, 0), "", 77, 31, 42, 12, kCentered},
        {K::Edit, ctl::yaxes::edit(0, 1), "", 131, 31, 42, 12, kCentered | kDigitsOnly},
        {K::Edit, ctl::yaxes::edit(0, 2), "", 191, 31, 42, 12, kCentered | kDigitsOnly},
        {K::Text, kIdStatic, "a (m/s2)", 23, 52, 45, 8},
        {K::Edit, ctl::yaxes::edit(1, 0), "", 77, 50, 42, 12, kCentered},
        {K::Edit, ctl::yaxes::edit(1, 1), "", 131, 50, 42, 12, kCentered | kDigitsOnly},
        {K::Edit, ctl::yaxes::edit(1, 2), "", 191, 50, 42, 12, kCentered | kDigitsOnly},
        {K::Text, kIdStatic, "v (m/s)", 23, 72, 45, 8},
        {K::Edit, ctl::yaxes::edit(2, 0), "", 75, 70, 42, 12, kCentered},
        {K::Edit, ctl::yaxes::edit(2, 1), "", 130, 70, 42, 12, kCentered | kDigitsOnly},
        {K::Edit, ctl::yaxes::edit(2, 2), "", 190, 70, 42, 12, kCentered | kDigitsOnly},
        {K::Text, kIdStatic, "h (m)", 23, 92, 45, 8},
        {K::Edit, ctl::yaxes::edit(3, 0), "", 75, 90, 42, 12, kCentered},
        {K::Edit, ctl::yaxes::edit(3, 1), "", 130, 90, 42, 12, kCentered | kDigitsOnly},
        {K::Edit, ctl::yaxes::edit(3, 2), "", 190, 90, 42, 12, kCentered | kDigitsOnly},
        {K::Text, kIdStatic, "P (W)", 23, 112, 45, 8},
        {K::Edit, ctl::yaxes::edit(4, 0), "", 76, 110, 42, 12, kCentered},
        {K::Edit, ctl::yaxes::edit(4, 1), "", 130, 110, 42, 12, kCentered | kDigitsOnly},
        {K::Edit, ctl::yaxes::edit(4, 2), "", 190, 110, 42, 12, kCentered | kDigitsOnly},
        {K::DefaultButton, kIdOk, "OK", 7, 153, 50, 14},
        {K::PushButton, kIdCancel, "Cancel", 222, 153, 50, 14},
    }};

const DialogTemplate kCalib{
    dlg::Calib,
    "Calibration",
    314,
    208,
    false,
    {
        {K::GroupBox, kIdStatic, "Offset calibration", 20, 15, 270, 40},
        {K::CenteredText, kIdStatic,
         "Remove weight (if any)  from \n the plates and click Go button", 30, 27, 130, 20},
        {K::PushButton, ctl::calib::OffsetGo, "Go", 180, 30, 50, 14},
        {K::Edit, ctl::calib::Offset, "", 240, 31, 40, 12, kReadOnly},
        {K::ProgressBar, ctl::calib::Progress, "", 20, 60, 270, 15},
        {K::GroupBox, kIdStatic, "Weight calibration", 20, 80, 270, 79},
        {K::Text, kIdStatic, "Weight (kg):", 30, 95, 40, 8},
        {K::Edit, ctl::calib::Weight, "", 75, 93, 39, 12},
        {K::CenteredText, kIdStatic,
         "Set weight, put above weight onto \n the plate and click Go button.", 30, 118, 130, 20},
        {K::PushButton, ctl::calib::WeightGo, "Go", 180, 122, 50, 14},
        {K::Edit, ctl::calib::Gain, "", 240, 123, 40, 12, kReadOnly},
        {K::Text, ctl::calib::OffsetResult, "", 20, 164, 280, 8},
        {K::Text, ctl::calib::GainResult, "", 20, 175, 280, 8},
        {K::DefaultButton, kIdOk, "OK", 7, 188, 50, 14},
        {K::PushButton, kIdCancel, "Cancel", 257, 188, 50, 14},
    }};

const DialogTemplate kWeight{dlg::Weight,
                             "Power dialog",
                             311,
                             161,
                             false,
                             {
                                 {K::Text, kIdStatic, "Time (s):", 28, 25, 28, 8},
                                 {K::Edit, ctl::weight::Time, "", 59, 23, 39, 12},
                                 {K::Text, kIdStatic, "Start Force (N):", 126, 25, 49, 8},
                                 {K::Edit, ctl::weight::StartForce, "", 180, 23, 40, 14},
                                 {K::GroupBox, kIdStatic, "Body weight", 19, 57, 270, 40},
                                 {K::CenteredText, ctl::weight::Prompt, "", 28, 70, 130, 20},
                                 {K::PushButton, ctl::weight::Go, "Go", 179, 73, 50, 14},
                                 {K::Edit, ctl::weight::BodyMass, "", 237, 74, 40, 12, kReadOnly},
                                 {K::ProgressBar, ctl::weight::Progress, "", 19, 103, 270, 15},
                                 {K::DefaultButton, kIdOk, "OK", 7, 140, 50, 14},
                                 {K::PushButton, kIdCancel, "Cancel", 254, 140, 50, 14},
                             }};

const DialogTemplate kIntervalBar{
    bar::Interval,
    nullptr,
    370,
    26,
    false,
    {
        {K::ComboList, bar::IntervalCombo, "", 7, 7, 75, 114},
        {K::PushButton, bar::Copy, "Copy", 100, 7, 30, 14},
        {K::PushButton, bar::CopyAll, "Copy All", 150, 7, 30, 14},
        {K::PushButton, bar::ExportXml, "Export xml", 201, 7, 38, 14},
        {K::PushButton, bar::CopyTable, "Copy as table", 250, 7, 50, 14},
        {K::PushButton, bar::ExportCsv, "Export CSV...", 310, 7, 50, 14},
    }};

const DialogTemplate kBarGraphBar{bar::BarGraph,
                                  nullptr,
                                  358,
                                  29,
                                  false,
                                  {
                                      {K::PushButton, bar::PreviousBar, "<<", 168, 9, 50, 16},
                                      {K::PushButton, bar::NextBar, ">>", 266, 9, 50, 16},
                                  }};

const DialogTemplate kCurveBar{
    bar::Curve,
    nullptr,
    604,
    50,
    false,
    {
        {K::Text, bar::Y1Label, "Y1 parameter", 7, 1, 50, 9},
        {K::ComboList, bar::Y1Combo, "", 7, 11, 65, 77},
        {K::GroupBox, kIdStatic, "XL", 98, 1, 65, 24},
        {K::PushButton, bar::XlLeft, "<<", 99, 8, 23, 14},
        {K::PushButton, bar::XlRight, ">>", 136, 8, 23, 14},
        {K::PushButton, bar::Zoom, "Zoom", 178, 7, 23, 14},
        {K::PushButton, bar::WholeGraph, "Whole Graph", 214, 7, 50, 14},
        {K::PushButton, bar::RecalculateCorrected, "Recalculate with correction", 280, 7, 91, 14},
        {K::PushButton, bar::Recalculate, "Recalculate", 388, 7, 50, 14},
        {K::GroupBox, kIdStatic, "XR", 458, 1, 66, 25},
        {K::PushButton, bar::XrLeft, "<<", 460, 8, 23, 14},
        {K::PushButton, bar::XrRight, ">>", 498, 8, 23, 14},
        {K::Text, bar::Y2Label, "Y2 parameter", 530, 1, 50, 9},
        {K::ComboList, bar::Y2Combo, "", 532, 11, 65, 77},
        {K::Text, kIdStatic, "G interval:", 98, 35, 33, 8},
        {K::Edit, bar::GInterval, "", 135, 32, 27, 14, kDigitsOnly},
        {K::Text, kIdStatic, "(2-100)", 166, 35, 23, 8},
        {K::PushButton, bar::Results, "Results", 281, 32, 85, 14},
    }};

const DialogTemplate kStopBar{bar::Stop,
                              nullptr,
                              358,
                              29,
                              false,
                              {
                                  {K::PushButton, bar::StopButton, "STOP", 154, 7, 50, 16},
                              }};

} // namespace

const DialogTemplate* dialogTemplate(int id)
{
    static const std::map<int, const DialogTemplate*> templates{
        {dlg::About, &kAbout},          {dlg::Comm, &kComm},      {dlg::Subject, &kSubject},
        {dlg::Perform, &kPerform},      {dlg::Check, &kCheck},    {dlg::Yaxes, &kYaxes},
        {dlg::Calib, &kCalib},          {dlg::Weight, &kWeight},  {bar::Interval, &kIntervalBar},
        {bar::BarGraph, &kBarGraphBar}, {bar::Curve, &kCurveBar}, {bar::Stop, &kStopBar},
    };
    const auto it = templates.find(id);
    return it == templates.end() ? nullptr : it->second;
}
