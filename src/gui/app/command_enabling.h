#pragma once

// Which commands may be used in the current test state. The same rule serves the menu, the
// toolbar and the accelerators.

#include "core/model/test_record.h"

// Commands that are not in the table (dialog-bar controls) are always enabled.
bool commandEnabled(int id, const TestRecord& test);
