#pragma once

// The menu, the toolbar, the command texts and the window's texts; the ids and the dialog
// templates live in resources/.

#include "gui/resources/dialog_templates.h"
#include "gui/resources/resource_ids.h"

#include <vector>

// The report list's child id in the view.
inline constexpr int kReportListId = 1049;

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

// Registers the images of the toolbar, the window icon and the About box; safe to repeat.
void initAppResources();
