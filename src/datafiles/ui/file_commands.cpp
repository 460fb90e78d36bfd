/*
 * Claims the open and save commands and declines other ids.
 */
#include "datafiles/ui/file_commands.h"

#include "resources/resource_ids.h"

bool FileCommands::onCommand(int id)
{
    return id == cmd::OpenForce || id == cmd::OpenPower || id == cmd::Save;
}
