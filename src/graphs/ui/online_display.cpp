#include "graphs/ui/online_display.h"

#include "resources/resource_ids.h"

bool OnlineDisplay::onCommand(int id)
{
    return id == cmd::CurveTick || id == cmd::BarTick;
}
