// An airline's schedule in SSIM: any bytes are read record by record, every carrier and leg
// handed on checked, every fault a problem; the leg a record gives is written back and read
// again to the same fields.
#include "import/SsimLegRecord.h"
#include "import/SsimReader.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)SsimReader::looksLikeSsim(bytes);
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    SsimReader reader(&device, QStringLiteral("fuzz.ssim"));
    reader.onLeg = [](const SsimLeg& leg) {
        SsimLeg again;
        const QByteArray record = SsimLegRecord::write(leg, leg.recordNumber);
        if (!SsimLegRecord::read(record, again).isEmpty() || again.airline != leg.airline ||
            again.flightNumber != leg.flightNumber || again.periodFrom != leg.periodFrom ||
            again.periodTo != leg.periodTo || again.daysOfOperation != leg.daysOfOperation ||
            again.departureTime != leg.departureTime || again.arrivalTime != leg.arrivalTime ||
            again.aircraftType != leg.aircraftType)
            __builtin_trap();
    };
    (void)reader.read();
    return 0;
}
