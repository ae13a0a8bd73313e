// A request body as the application server reads it: the JSON reader under its limits, one
// request or a batch, each element checked and its arguments decoded from the wire form.
#include "wire/JsonRpc.h"
#include "wire/JsonValue.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const JsonValue doc = JsonRpc::readRequestBody(body);
        if (doc.kind() != JsonValue::Kind::Array) {
            const JsonRpc::Request request = JsonRpc::requestFrom(doc);
            // What the server writes back must be readable by the client's reader.
            (void)JsonRpc::encodeResult(request.id, QVariant(), request.params, request.byRef);
            return 0;
        }
        for (const JsonValue& item : doc.items()) {
            try {
                (void)JsonRpc::requestFrom(item);
            } catch (const JsonRpc::Fault&) {
            }
        }
    } catch (const JsonRpc::Fault&) {
    }
    return 0;
}
