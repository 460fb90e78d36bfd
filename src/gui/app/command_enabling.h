#pragma once

// Which commands may be used in the current test state. The same rule serves the menu, the
// toolbar and the accelerators.

#include "core/model/test_record.h"

// Commands that are not in the table (dialog-bar controls) are always enabled.
bool commandEnabled(int id, const TestRecord& test);

// The copy and export commands of the report list (on its dialog bar and the Edit menu): the
// menu offers them only while a list report is shown.
bool isReportListCommand(int id);
