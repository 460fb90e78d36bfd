#include "core/model/app_state.h"

#include <memory>

AppState& appState()
{
    static const std::unique_ptr<AppState> state = std::make_unique<AppState>();
    return *state;
}
