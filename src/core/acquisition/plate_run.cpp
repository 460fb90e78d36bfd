#include "core/acquisition/plate_run.h"

#include "core/acquisition/device_link.h"
#include "core/model/saturate.h"

#include <algorithm>

void preparePlateRun(AcqRun& run, const PlateRunSetup& setup)
{
    run.portIndex = 0;
    run.serialOnly = false;
    run.startMode = setup.waitForStart ? 2 : 0;
    run.startThreshold = setup.startForce;
    run.mode = setup.mode;
    run.limit = setup.limit;
    run.buffer = setup.buffer;
    run.bufferCells = setup.bufferCells;
    run.clampNegative = setup.clampNegative;
    run.offset = saturatingInt32(setup.offset);
    run.preTrigger = setup.waitForStart ? std::clamp(setup.preTrigger, 0, kMaxPreTrigger) : 0;
}

PlateRunSetup liveForceRun(AppState& state)
{
    PlateRunSetup setup;
    setup.mode = AcqMode::Live;
    setup.buffer = state.checkBuffer.data();
    setup.bufferCells = static_cast<int32_t>(state.checkBuffer.size());
    setup.clampNegative = false;
    setup.offset = state.calibration.offset;
    return setup;
}

bool openPlateRun(DeviceLink& link, AcqRun& run, const PlateRunSetup& setup,
                  std::function<void()> whenDone)
{
    preparePlateRun(run, setup);
    return link.open(run, std::move(whenDone));
}
