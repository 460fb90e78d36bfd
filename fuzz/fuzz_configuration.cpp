// libFuzzer entry of the configuration harness.

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzConfiguration(data, size);
    return 0;
}
