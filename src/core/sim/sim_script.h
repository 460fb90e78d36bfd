#pragma once

// The plate simulator's scripts: what stands on the plate, step by step, e.g.
//
//     empty 3 s, weight 25 kg 3 s, stand 75 kg 4 s, countermovement jump 0.30 m, stand 3 s
//
// Steps are separated by commas, semicolons or line ends; '#' starts a comment.

#include "core/sim/plate_model.h"

#include <string>
#include <string_view>
#include <vector>

struct SimScript
{
    bool ok = false;
    std::vector<Activity> steps;
    std::string error; // what is wrong and where, when !ok
};

SimScript parseSimScript(std::string_view text);

// The script language, for --help.
extern const char* const kSimScriptHelp;
