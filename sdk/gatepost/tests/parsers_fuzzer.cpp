// libFuzzer entry for the answer parsers: every input goes through all seven.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "all_parsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (int r : gatepost::ParseWithEveryParser(text))
        if (r != 0 && r != -1) std::abort();
    return 0;
}
