// A caterer's CSV file, master data or forecasts: any bytes are read as rows or refused with
// a problem, in either encoding, never held past the record limit.
#include "import/CsvReader.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const auto encoding : {CsvReader::Encoding::Utf8, CsvReader::Encoding::Latin1}) {
        QBuffer device(&bytes);
        device.open(QIODevice::ReadOnly);
        CsvReader reader(&device, QStringLiteral("fuzz.csv"), encoding);
        if (reader.open()) {
            TableRow row;
            while (reader.next(row)) {
            }
        }
        if (reader.problems().isEmpty() && reader.bytesRead() != bytes.size())
            __builtin_trap(); // a file read to its end without a fault was read whole
    }
    return 0;
}
