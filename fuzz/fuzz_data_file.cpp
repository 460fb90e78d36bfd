// libFuzzer entry of the data_file harness.

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzDataFile(data, size);
    return 0;
}
