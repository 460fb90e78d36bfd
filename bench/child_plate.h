#pragma once

// The simulated plate in a child process, so its threads are not counted as the measured
// program's CPU time; its pseudo-terminal's path comes back on a pipe.

#include "core/sim/plate_simulator.h"

#include <csignal>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

class ChildPlate
{
  public:
    // setup runs in the child with a simulator not yet started and returns the device path the
    // link is to open (empty: the child gives up and path stays empty).
    explicit ChildPlate(const std::function<std::string(PlateSimulator&)>& setup)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            PlateSimulator sim;
            const std::string line = setup(sim);
            if (line.empty())
                _exit(1);
            (void)!write(fds[1], (line + "\n").data(), line.size() + 1);
            close(fds[1]);
            while (true)
                pause();
        }
        close(fds[1]);
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            path += c;
        close(fds[0]);
    }
    ~ChildPlate()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ChildPlate(const ChildPlate&) = delete;
    ChildPlate& operator=(const ChildPlate&) = delete;

    std::string path;

  private:
    pid_t pid_ = -1;
};
