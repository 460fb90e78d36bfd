#pragma once

// CPU time of every thread of this process so far, from the scheduler's exact run times
// (getrusage is sampled at the timer tick, too coarse for a thread that runs in short bursts).

#include <dirent.h>

#include <fstream>
#include <string>

inline double cpuSeconds()
{
    double total = 0;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr)
        return 0;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream in(std::string("/proc/self/task/") + e->d_name + "/schedstat");
        unsigned long long ns = 0;
        if (in >> ns)
            total += static_cast<double>(ns) / 1e9;
    }
    closedir(dir);
    return total;
}
