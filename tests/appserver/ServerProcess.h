#pragma once

#include <QProcess>
#include <QString>

// kiv33000-server started by a test on a loopback port (a free one unless given), and
// stopped with SIGTERM when the object goes.
class ServerProcess
{
public:
    explicit ServerProcess(const QString& databaseFile, int port = 0);
    ~ServerProcess();

    int port() const { return m_port; }
    bool running() const { return m_process.state() == QProcess::Running; }
    // SIGTERM and wait; gives the exit code (-1 when it had to be killed).
    int stop();
    QByteArray errorOutput();

    static QString binary();

private:
    QProcess m_process;
    int m_port = -1;
};
