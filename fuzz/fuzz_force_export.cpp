// libFuzzer entry of the force_export harness.

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzForceExport(data, size);
    return 0;
}
