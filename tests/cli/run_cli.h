#pragma once

// Runs the command-line tool as a user would, for the command tests.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

struct CliOutput
{
    int status = -1;
    std::string out;
};

// A word for the shell: any text, quoted.
inline std::string shellQuoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a shell command line (the tool's path is $TENSA42_CLI) and captures standard output;
// standard error goes to standard output when mergeErrors is set.
inline CliOutput runShell(const std::string& commandLine, bool mergeErrors = true)
{
    CliOutput r;
    const std::string cmd = commandLine + (mergeErrors ? " 2>&1" : "");
    std::FILE* p = ::popen(cmd.c_str(), "r");
    if (p == nullptr)
        return r;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), p)) > 0)
        r.out.append(buffer.data(), n);
    const int status = ::pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

inline std::string cliPath()
{
    const char* path = std::getenv("TENSA42_CLI");
    return path != nullptr ? path : TENSA42_CLI_PATH;
}

inline CliOutput runCli(const std::string& arguments, bool mergeErrors = true)
{
    return runShell("'" + cliPath() + "' " + arguments, mergeErrors);
}

inline std::string plateSimPath()
{
    const char* path = std::getenv("TENSA42_PLATE_SIM");
#ifdef TENSA42_PLATE_SIM_PATH
    return path != nullptr ? path : TENSA42_PLATE_SIM_PATH;
#else
    return path != nullptr ? path : "tensa42-plate-sim";
#endif
}
