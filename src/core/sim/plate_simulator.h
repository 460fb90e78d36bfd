#pragma once

// The simulated plate inside a program or a tool: the plate model writes its byte stream,
// 1000 readings per second paced in real time, into a pseudo-terminal that the serial
// transport opens like a real port.
//
//     PlateSimulator sim;                       // default electronics, seed 1
//     if (!sim.start(&error)) ... ;
//     PortMap ports; (void)ports.assign("COM1=" + sim.devicePath());
//     link.setPortMap(ports);                   // the link finds no USB plate and uses COM1
//     sim.stand(75.0);                          // from now on a person of 75 kg stands on it
//     sim.countermovementJump(0.30);
//     ...
//     sim.stop();                               // also done by the destructor
//
// Threads: start, stop and the activity setters are for one controlling thread (the UI); the
// stream is written by the simulator's own thread. The jump listener is called on that thread
// with the model locked: it must not call back into the simulator (post to the UI instead).

#include "core/sim/plate_model.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SimulatorOptions
{
    PlateElectronics electronics;
    uint64_t seed = 1;
    double corruptRate = 0.0; // fraction of readings with a corrupted byte
    std::string linkPath;     // when set, a symbolic link to the pseudo-terminal
    // Readings per millisecond of the clock: 1 is the plate's own pace; tests may run faster.
    double pace = 1.0;
};

class PlateSimulator
{
  public:
    explicit PlateSimulator(SimulatorOptions options = {});
    ~PlateSimulator();

    PlateSimulator(const PlateSimulator&) = delete;
    PlateSimulator& operator=(const PlateSimulator&) = delete;

    // Creates the pseudo-terminal and starts streaming (an empty plate unless something was
    // queued). False with a message when that fails. After an unplug it plugs the plate in
    // again, as a new pseudo-terminal: give a linkPath for a path that stays the same.
    [[nodiscard]] bool start(std::string* error = nullptr);
    // Ends the stream and closes the pseudo-terminal; the port disappears. Safe to repeat.
    void stop();
    // Streaming: started, not stopped and not unplugged.
    bool running() const { return thread_.joinable() && !ended_.load(); }

    // The pseudo-terminal's device, e.g. "/dev/pts/3" (empty before start).
    const std::string& devicePath() const { return devicePath_; }

    // What stands on the plate from now on; each replaces whatever was going on.
    void setEmpty() { replace(Activity::empty()); }
    void placeWeight(double kg) { replace(Activity::weight(kg)); }
    void stand(double kg) { replace(Activity::stand(kg)); }
    void countermovementJump(double heightM) { replace(Activity::countermovementJump(heightM)); }
    void squatJump(double heightM) { replace(Activity::squatJump(heightM)); }
    void repetitions(std::vector<double> peakForcesN)
    {
        replace(Activity::repetitions(std::move(peakForcesN)));
    }
    void stepOff() { replace(Activity::stepOff()); }
    // The plate is pulled out: the stream stops and the port disappears.
    void unplug() { replace(Activity::unplug()); }

    void replace(const Activity& activity);
    // For scripts: runs after what is queued.
    void enqueue(const Activity& activity);
    // The queue has run out (or the plate was unplugged).
    bool finished() const;

    void setJumpListener(std::function<void(const JumpTruth&)> listener);

  private:
    void run();
    void closeTerminal();

    SimulatorOptions options_;
    mutable std::mutex mutex_; // guards model_
    PlateModel model_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false}; // the stream thread has ended by itself (unplug)
    std::thread thread_;
    int master_ = -1;
    std::string devicePath_;
};
