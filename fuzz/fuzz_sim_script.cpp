// libFuzzer entry of the sim_script harness.

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzSimScript(data, size);
    return 0;
}
