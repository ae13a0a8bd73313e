#include "rpc/Transport.h"

#include "wire/RpcError.h"

#include <mutex>

using namespace Qt::Literals::StringLiterals;

namespace {

std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}

EmbeddedTransportFactory& registeredFactory()
{
    static EmbeddedTransportFactory factory;
    return factory;
}

} // namespace

void registerEmbeddedTransport(EmbeddedTransportFactory factory)
{
    std::lock_guard lock(registryMutex());
    registeredFactory() = std::move(factory);
}

bool embeddedTransportRegistered()
{
    std::lock_guard lock(registryMutex());
    return bool(registeredFactory());
}

std::unique_ptr<Transport> createEmbeddedTransport()
{
    EmbeddedTransportFactory factory;
    {
        std::lock_guard lock(registryMutex());
        factory = registeredFactory();
    }
    if (!factory)
        throw ConnectionError(
            u"Não foi possível conectar ao servidor de aplicação embutido: ele não foi iniciado."_s);
    return factory();
}
