#include "gui/app/command_enabling.h"

#include "gui/resources/menus.h"

bool commandEnabled(int id, const TestRecord& test)
{
    const bool idle = test.idle == true;
    const bool present = test.dataPresent == true;
    const bool forceTest = test.kind == TestKind::Force;
    const bool powerTest = test.kind == TestKind::Power;
    const bool repetitions = test.repetitions.count >= 1;
    switch (id) {
    case cmd::SubjectInfo:
    case cmd::About:
    case cmd::Calibration:
    case cmd::OpenForce:
    case cmd::OpenPower:
    case cmd::OpenRecording:
    case cmd::Save:
    case cmd::Print:
    case cmd::Perform:
    case cmd::PowerExer:
    case cmd::Check:
    case cmd::Setup:
    case cmd::GraphSetup:
    case cmd::ImportFolder:
    case cmd::DatabaseSetup:
    case cmd::AnalysisSettings:
    case cmd::Protocols:
        return idle;
    case cmd::Digital:
    case cmd::CurveGraph:
        return idle && present;
    case cmd::BarGraph:
        return idle && forceTest && repetitions && present;
    case cmd::DigitalRepetition:
        return idle && repetitions && present;
    case cmd::Summary:
    case cmd::HCalcul:
        return idle && powerTest && present;
    case cmd::JumpAnalysis:
        // Drop jumps and hops are recorded as force tests: the analysis chooses the test.
        return idle && present;
    case cmd::ForceAnalysis:
        return idle && forceTest && present;
    case cmd::PrintPreview:
    case cmd::PrintSetup:
    case cmd::Exit:
    default:
        return true;
    }
}

bool isReportListCommand(int id)
{
    return id == bar::Copy || id == bar::CopyAll || id == bar::CopyTable || id == bar::ExportXml ||
           id == bar::ExportCsv;
}
