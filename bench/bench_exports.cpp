// Other plates' exports: reading one of 10 s at 2000 Hz with four columns (about 0.7 MB), the
// metrics command and the database's import over a folder of 1,000 of them, and the peak memory
// of reading a file of 10 million lines.

#include "core/datafiles/force_export.h"
#include "core/sim/simulated_trace.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Time, two shear forces and the normal force, as a plate's software exports a jump.
std::string exportText(uint64_t seed, double height)
{
    TraceSimOptions o;
    o.rateHz = 2000;
    o.seed = seed;
    const SimulatedTrace sim =
        simulateTrace({Activity::stand(70.0, 4.0), Activity::countermovementJump(height),
                       Activity::stand(70.0, 4.6)},
                      o);
    const ForceTrace& t = sim.trace;
    std::string s = "Time (s),Fx (N),Fy (N),Fz (N)\n";
    s.reserve(static_cast<size_t>(t.size()) * 36);
    char line[96];
    for (int32_t i = 0; i < t.size(); ++i) {
        const int n = std::snprintf(line, sizeof line, "%.6f,%.4f,%.4f,%.4f\n",
                                    t.timebase.ms(i) / 1000.0, 0.01 * (i % 37) - 0.15,
                                    0.02 * (i % 23) - 0.2, t(i));
        s.append(line, static_cast<size_t>(n));
    }
    return s;
}

void BM_ReadExport10s2000Hz(benchmark::State& state)
{
    const std::string text = exportText(1, 0.3);
    for (auto _ : state) {
        const ExportReading r = readForceExport(text, {});
        if (!r.ok)
            state.SkipWithError(r.message.c_str());
        benchmark::DoNotOptimize(r.trials.front().trace.total.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadExport10s2000Hz)->Unit(benchmark::kMillisecond);

void BM_ReadExportFile10s2000Hz(benchmark::State& state)
{
    const std::string path =
        (fs::temp_directory_path() / ("tensa42-bench-export-" + std::to_string(::getpid())))
            .string();
    const std::string text = exportText(2, 0.3);
    std::ofstream(path, std::ios::binary) << text;
    for (auto _ : state) {
        const ExportReading r = readForceExportFile(path, {});
        if (!r.ok)
            state.SkipWithError(r.message.c_str());
        benchmark::DoNotOptimize(r.trials.front().trace.total.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    fs::remove(path);
}
BENCHMARK(BM_ReadExportFile10s2000Hz)->Unit(benchmark::kMillisecond);

// A folder of 1,000 exports (about 0.7 GB), made once for the command and the import.
struct ExportFolder
{
    fs::path dir = fs::temp_directory_path() / ("tensa42-bench-exports-" + std::to_string(::getpid()));
    bool made = false;

    const fs::path& get()
    {
        if (!made) {
            fs::create_directories(dir / "exports");
            for (int k = 0; k < 1000; ++k)
                std::ofstream(dir / "exports" / ("jump" + std::to_string(k) + ".csv"),
                              std::ios::binary)
                    << exportText(static_cast<uint64_t>(k + 10), 0.2 + 0.0002 * k);
            made = true;
        }
        return dir;
    }
    ~ExportFolder()
    {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};
ExportFolder folder;

void BM_MetricsCommand1000Exports(benchmark::State& state)
{
    const fs::path& dir = folder.get();
    const std::string command = std::string("'") + TENSA42_CLI_PATH + "' metrics '" +
                                (dir / "exports").string() + "' --format csv -o '" +
                                (dir / "metrics.out").string() + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("the command failed");
    }
}
BENCHMARK(BM_MetricsCommand1000Exports)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Into a new SQLite database each time, so every file is read, hashed, analysed and written
// (their sidecars are there after the first import, and read).
void BM_DbImport1000Exports(benchmark::State& state)
{
    const fs::path& dir = folder.get();
    int round = 0;
    for (auto _ : state) {
        const fs::path home = dir / ("home" + std::to_string(++round));
        fs::create_directories(home);
        const std::string command = std::string("'") + TENSA42_CLI_PATH + "' db import '" +
                                    (dir / "exports").string() + "' --home '" + home.string() +
                                    "' > /dev/null";
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("the import failed");
    }
}
BENCHMARK(BM_DbImport1000Exports)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Ten million lines: refused at the samples a trial may have, in the memory those take. The
// reading runs in a child so that the peak is its own.
void BM_PeakMemory10MillionLines(benchmark::State& state)
{
    const fs::path path =
        fs::temp_directory_path() / ("tensa42-bench-long-" + std::to_string(::getpid()));
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fputs("Time (s)\tFz (N)\n", f);
        for (int i = 0; i < 10'000'000; ++i)
            std::fprintf(f, "%d.%04d\t7%d\n", i / 10000, i % 10000, i % 10);
        std::fclose(f);
    }
    long peakKiB = 0;
    for (auto _ : state) {
        const pid_t child = ::fork();
        if (child == 0) {
            const ExportReading r = readForceExportFile(path.string(), {});
            ::_exit(r.ok ? 1 : 0);
        }
        int status = 0;
        struct rusage usage
        {
        };
        ::wait4(child, &status, 0, &usage);
        peakKiB = usage.ru_maxrss;
    }
    state.counters["file_MB"] = static_cast<double>(fs::file_size(path)) / 1e6;
    state.counters["peak_MB"] = static_cast<double>(peakKiB) / 1024.0;
    fs::remove(path);
}
BENCHMARK(BM_PeakMemory10MillionLines)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
