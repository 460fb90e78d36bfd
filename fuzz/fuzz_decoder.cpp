// libFuzzer entry of the decoder harness.

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzDecoder(data, size);
    return 0;
}
