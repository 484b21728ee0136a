// libFuzzer entry of the reply path: ./run fuzz [seconds]
#include "tests/fuzz/ReplyPathCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// libFuzzer calls this once before any input, so debug logging is on and silenced for every run.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ReplyPathCheck::quietDebugLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    // DEL bytes become long runs before the check, and a broken rule is printed and aborts, which
    // libFuzzer records as a crash.
    if (const char* rule = ReplyPathCheck::brokenRule(ReplyPathCheck::expanded(input))) {
        std::fprintf(stderr, "reply path: %s\n", rule);
        std::abort();
    }
    return 0;
}
