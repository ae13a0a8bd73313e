#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// haproxy started by a test or a benchmark in a temporary folder, from the deployment guide's
// docs/deploy/haproxy.cfg with its `bind` on a free loopback port and one `server` line per
// given loopback port; stopped when the object goes.
class HaproxyBalancer
{
public:
    HaproxyBalancer();
    ~HaproxyBalancer();

    // false: skip with `reason` (haproxy is not installed).
    static bool available(QString* reason);
    // The deployment guide's configuration with these addresses in place of its own.
    static QByteArray configuration(const QByteArray& guide, int port,
                                    const QList<int>& serverPorts);

    // Starts haproxy and waits until every server has passed its health check; false, with
    // haproxy's words in `error`, when it did not.
    bool start(const QList<int>& serverPorts, QString* error);
    void stop();
    // Waits until `count` servers pass their health check (after one stopped or came back).
    bool waitForServersUp(int count, int timeoutMs);

    int port() const { return m_port; }
    QString address() const; // "127.0.0.1:<port>"

private:
    int serversUp();

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    int m_port = -1;
    QString m_statsSocket;
};
