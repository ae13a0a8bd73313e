// A report definition as the designer or a planner's hand may leave it on disk: every value
// is read and checked, and a bad file is refused with a message, never a crash.
#include "base/HostError.h"
#include "report/ReportDefinition.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const ReportDefinition definition =
            ReportDefinition::fromJson(json, QStringLiteral("fuzz.json"));
        (void)definition.toJson();
    } catch (const HostError&) {
    }
    return 0;
}
