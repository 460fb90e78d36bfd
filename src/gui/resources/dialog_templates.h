#pragma once

// Every dialog and dialog-bar template of the program, by id.

#include "gui/toolkit/dialog_template.h"

// The template of a dialog or dialog bar; nullptr for an unknown id.
const DialogTemplate* dialogTemplate(int id);
