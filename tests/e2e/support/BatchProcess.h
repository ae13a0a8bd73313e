#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <memory>

class QProcess;
class QTemporaryDir;

// One run of `kivhost batch` as a scheduler starts it: its own fresh, empty home directory,
// no display variables, a given locale; what it printed and how it ended.
struct BatchResult
{
    int exitCode = -1;
    bool crashed = false;
    QStringList stderrLines;
    QByteArray stdoutText;
};

// `settings`, when given, is the content of the host's settings file in that home.
BatchResult runBatch(const QStringList& arguments,
                     const QString& locale = QStringLiteral("C.UTF-8"),
                     const QByteArray& settings = QByteArray());

// kiv33000-server on a free loopback port, over a given database file.
class ServerProcess
{
public:
    ServerProcess();
    ~ServerProcess();

    // Starts the server and waits until it listens; false (with the reason in `error`) when
    // it did not come up.
    bool start(const QString& databaseFile, QString* error);
    void stop();
    int port() const { return m_port; }
    QString address() const; // "127.0.0.1:<port>"

private:
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
};
