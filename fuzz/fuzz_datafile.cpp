// A plan kept by `kivhost batch --dados` and read back to compare with (--comparar-com): any
// file a planner may point at is either read as a plan or refused with a message.
#include "base/HostError.h"
#include "plan/PlanDataFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        (void)PlanDataFile::parse(json, QStringLiteral("fuzz.json"));
    } catch (const HostError&) {
    }
    return 0;
}
