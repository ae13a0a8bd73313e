// A client dataset's filter text: parsed, bound to a few fields and matched against a row.
#include "base/HostError.h"
#include "dataset/DatasetFilter.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        DatasetFilter filter = DatasetFilter::parse(text);
        static const QStringList fields{QStringLiteral("CDCIA"), QStringLiteral("NRVOO"),
                                        QStringLiteral("IDCHECK")};
        filter.resolve([](const QString& name) {
            const int i = int(fields.indexOf(name));
            if (i < 0)
                throw HostError(QStringLiteral("Campo inexistente."));
            return i;
        });
        (void)filter.matches(QVariantList{QStringLiteral("001"), QStringLiteral("1234"), 1});
    } catch (const HostError&) {
    }
    return 0;
}
