#include "ServedFixture.h"

#include "rpc/TNetConnection.h"

using namespace Qt::Literals::StringLiterals;

bool ServedFixture::start(QString* error, const QStringList& serverArguments)
{
    m_file = newDatabase(m_dir, u"fixture"_s);
    if (m_file.isEmpty()) {
        *error = u"no database for the fixture"_s;
        return false;
    }
    createFixtureDatabase(m_file);
    m_server = std::make_unique<ServerProcess>();
    return m_server->start(m_file, error, 0, serverArguments);
}

void ServedFixture::aim(TNetConnection& net, int port)
{
    net.ServerName = u"Kiv33000.rdmPlanoAbast"_s;
    net.Host = u"127.0.0.1"_s;
    net.Port = port;
}

void ServedFixture::open(TNetConnection& net) const
{
    aim(net, port());
    net.Open();
}
