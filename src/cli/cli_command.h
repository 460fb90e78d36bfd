#pragma once

// The command-line front end is a set of commands, each in its own cmd_*.cpp file, registered
// at start-up by a static CliRegistrar. Every command gets the arguments after its name.

#include <string>
#include <vector>

struct CliCommand
{
    const char* name;
    const char* summary;
    int (*run)(const std::vector<std::string>& args);
};

struct CliRegistrar
{
    explicit CliRegistrar(const CliCommand& command);
};

const std::vector<CliCommand>& cliCommands();

// Prints what "tensa42-cli --version" prints; the exit status.
int printCliVersion();
