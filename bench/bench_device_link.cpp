// Device link figures: how long close() takes (plate streaming or silent) and how much CPU the
// reader thread uses at the plate's 2000 bytes per second. The simulated plate runs in a child
// process so that its own work does not count.

#include "core/acquisition/device_link.h"
#include "child_plate.h"
#include "cpu_time.h"
#include "core/sim/plate_simulator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A plate standing 75 kg, or a silent one: the port is there, nothing comes.
ChildPlate childPlate(bool streaming)
{
    return ChildPlate([streaming](PlateSimulator& sim) -> std::string {
        if (streaming) {
            if (!sim.start())
                return {};
            sim.stand(75.0);
            return sim.devicePath();
        }
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        char name[128] = {};
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
            ptsname_r(master, name, sizeof name) != 0)
            return {};
        return name;
    });
}

struct Link
{
    std::unique_ptr<TestRecord> test = std::make_unique<TestRecord>();
    Calibration calibration;
    SampleDecoder decoder{*test, calibration};
    DeviceLink link{decoder};
    AcqRun run;

    explicit Link(const std::string& port)
    {
        PortMap ports;
        (void)ports.assign("COM1=" + port);
        link.setPortMap(ports);
        run.serialOnly = true;
        run.mode = AcqMode::Live;
        run.buffer = test->samples.data();
        run.bufferCells = kSampleCells;
    }
};

void closeLatency(benchmark::State& state, bool streaming)
{
    const ChildPlate plate = childPlate(streaming);
    if (plate.path.empty()) {
        state.SkipWithError("no simulated plate");
        return;
    }
    Link l(plate.path);
    std::vector<double> ms;
    for (auto _ : state) {
        if (!l.link.open(l.run)) {
            state.SkipWithError("open failed");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        const auto t0 = std::chrono::steady_clock::now();
        l.link.close();
        const auto t1 = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1000.0);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.back();
}

void BM_CloseWhileStreaming(benchmark::State& state)
{
    closeLatency(state, true);
}
BENCHMARK(BM_CloseWhileStreaming)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CloseWhileSilent(benchmark::State& state)
{
    closeLatency(state, false);
}
BENCHMARK(BM_CloseWhileSilent)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

// The process does nothing but the reader thread while the link is open.
void BM_ReaderCpuAt2000BytesPerSecond(benchmark::State& state)
{
    const ChildPlate plate = childPlate(true);
    if (plate.path.empty()) {
        state.SkipWithError("no simulated plate");
        return;
    }
    Link l(plate.path);
    double share = 0;
    int32_t received = 0;
    for (auto _ : state) {
        if (!l.link.open(l.run)) {
            state.SkipWithError("open failed");
            return;
        }
        const double cpu0 = cpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(5));
        // Before close: the reader's run time goes with its thread.
        const double cpu = cpuSeconds() - cpu0;
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        received = l.run.received;
        l.link.close();
        share = cpu / wall;
        state.SetIterationTime(wall);
    }
    state.counters["cpu_percent_of_core"] = share * 100.0;
    state.counters["readings_per_s"] = received / 5.0;
}
BENCHMARK(BM_ReaderCpuAt2000BytesPerSecond)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
