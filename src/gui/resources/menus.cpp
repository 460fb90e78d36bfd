#include "gui/resources/menus.h"

#include <QtGlobal>

namespace {

const std::vector<CommandResource> kCommands{
    {cmd::OpenForce, "&Open Force\tCtrl+O", "Open an tensa42 file", "Open Force",
     ":/toolbar/open_force.svg"},
    {cmd::OpenPower, "Open Power", "Open vigor42 file", "Open Power", ":/toolbar/open_power.svg"},
    {cmd::OpenRecording, "Open re&cording...",
     "Open a recording of this program, or another plate's export (.txt, .csv, .tsv)",
     "Open recording", nullptr},
    {cmd::Save, "Save\tCtrl+S", "File Save", " File Save", ":/toolbar/save.svg"},
    {cmd::Print, "&Print...\tCtrl+P", "Print the active document", "Print", ":/toolbar/print.svg"},
    {cmd::PrintPreview, "Print Pre&view", "Display full pages", "Print Preview", nullptr},
    {cmd::PrintSetup, "P&rint Setup...", "Change the printer and printing options", "Print Setup",
     nullptr},
    {bar::Copy, "&Copy\tCtrl+C", "Copy the selected rows of the report", "Copy", nullptr},
    {bar::CopyAll, "Copy &All", "Copy every row of the report", "Copy All", nullptr},
    {bar::CopyTable, "Copy as &Table",
     "Copy the selected rows, or all, as tab-separated cells for a spreadsheet", "Copy as table",
     nullptr},
    {bar::ExportXml, "Export &xml", "Write the report as a spreadsheet and open it", "Export xml",
     nullptr},
    {bar::ExportCsv, "Export &CSV...", "Write the report as a CSV file", "Export CSV", nullptr},
    {cmd::Exit, "E&xit", "Quit the application; prompts to save documents", "Exit", nullptr},
    {cmd::SubjectInfo, "Subject Info", "Subject Info", "Subject Info", ":/toolbar/subject.svg"},
    {cmd::Perform, "Perform", "Force perform", "Force perform", ":/toolbar/perform.svg"},
    {cmd::PowerExer, "Power exer", "Power perform", "Power perform", ":/toolbar/power.svg"},
    {cmd::Check, "Check", "Check", "Check", ":/toolbar/check.svg"},
    {cmd::Digital, "Digital", "Digital report", "Digital report", ":/toolbar/digital.svg"},
    {cmd::CurveGraph, "Curve graph", "Curve graph ", " Curve graph", ":/toolbar/curve.svg"},
    {cmd::BarGraph, "Bar graph", "Bar graph ", " Bar graph", ":/toolbar/bars.svg"},
    {cmd::DigitalRepetition, "Digital repetition", "Repetition report", "Repetition report",
     ":/toolbar/digital_repetition.svg"},
    {cmd::Summary, "Summary", "Summary report", "Summary report", nullptr},
    {cmd::HCalcul, "h - calcul", "h-calcul report", "h-calcul report", nullptr},
    {cmd::JumpAnalysis, "Jump analysis",
     "Phases, metrics and quality of the jump, found automatically", "Jump analysis", nullptr},
    {cmd::ForceAnalysis, "Force analysis",
     "Peak force, rate of force development and impulse from the onset", "Force analysis", nullptr},
    {cmd::Setup, "Setup", "Setup", "Setup", ":/toolbar/setup.svg"},
    {cmd::GraphSetup, "Graph setup", "Graph setup", "Graph setup", ":/toolbar/graph_setup.svg"},
    {cmd::Calibration, "Calibration", "Calibration", "Calibration", ":/toolbar/calibration.svg"},
    {cmd::About, "&About", "Display program information, version number and copyright", "About",
     ":/toolbar/about.svg"},
    {cmd::ImportFolder, "&Import folder...",
     "Add every recording of a folder to the athlete database", "Import folder", nullptr},
    {cmd::Athletes, "&Athletes...\tCtrl+Shift+A",
     "Athletes, their trials and trends, team status and reports from the database", "Athletes",
     ":/toolbar/athletes.svg"},
    {cmd::EndSession, "&End session",
     "Stop saving each test at once for the athlete chosen for the next tests", "End session",
     nullptr},
    {cmd::DatabaseSetup, "&Database...", "Choose the athlete database and test the connection",
     "Database", nullptr},
    {cmd::TestingDay, "&Testing day\tF6",
     "Run a battery of protocols for a squad from the keyboard, with each result at once",
     "Testing day", nullptr},
    {cmd::Protocols, "P&rotocols...", "The protocols and batteries of a testing day", "Protocols",
     nullptr},
    {cmd::DayBoard, "Day &board...\tCtrl+B",
     "Today's trials by athlete and test: count, best and last; print and export", "Day board",
     nullptr},
    {cmd::AnalysisSettings, "&Analysis settings...",
     "Thresholds of the jump and force analyses and the smallest worthwhile change of the trends",
     "Analysis settings", nullptr},
};

const std::vector<MenuResource> kMenu{
    {"&File",
     {cmd::OpenForce, cmd::OpenPower, cmd::OpenRecording, cmd::Save, 0, cmd::ImportFolder, 0,
      cmd::Print, cmd::PrintPreview, cmd::PrintSetup, 0, cmd::Exit}},
    {"&Edit", {bar::Copy, bar::CopyAll, bar::CopyTable, 0, bar::ExportXml, bar::ExportCsv}},
    {"Subject", {cmd::SubjectInfo, 0, cmd::Athletes, cmd::EndSession}},
    {"Exercise",
     {cmd::Perform, cmd::PowerExer, cmd::Check, 0, cmd::TestingDay, cmd::DayBoard, cmd::Protocols}},
    {"Report",
     {cmd::Digital, cmd::CurveGraph, cmd::BarGraph, cmd::DigitalRepetition, cmd::Summary,
      cmd::HCalcul, 0, cmd::JumpAnalysis, cmd::ForceAnalysis}},
    {"Setup", {cmd::Setup, cmd::GraphSetup, 0, cmd::DatabaseSetup, cmd::AnalysisSettings}},
    {"Calibration", {cmd::Calibration}},
    {"About", {cmd::About}},
};

const std::vector<int> kToolbar{cmd::OpenForce,
                                cmd::OpenPower,
                                cmd::Save,
                                cmd::Print,
                                0,
                                cmd::SubjectInfo,
                                cmd::Athletes,
                                0,
                                cmd::Perform,
                                cmd::PowerExer,
                                cmd::Check,
                                0,
                                cmd::Digital,
                                cmd::CurveGraph,
                                cmd::BarGraph,
                                0,
                                cmd::DigitalRepetition,
                                0,
                                cmd::Setup,
                                cmd::GraphSetup,
                                0,
                                cmd::Calibration,
                                cmd::About};

} // namespace

const std::vector<CommandResource>& commandResources()
{
    return kCommands;
}

const CommandResource* commandResource(int id)
{
    for (const CommandResource& c : kCommands)
        if (c.id == id)
            return &c;
    return nullptr;
}

const std::vector<MenuResource>& menuResource()
{
    return kMenu;
}

const std::vector<int>& toolbarResource()
{
    return kToolbar;
}

void initAppResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(tensa42);
        return true;
    }();
    (void)done;
}
