#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <memory>

// kiv33000-server started by a test on a loopback port (a free one unless given) over a
// database file, and stopped with SIGTERM, its clean shutdown, when the object goes.
class ServerProcess
{
public:
    ServerProcess();
    // Starts at once; port() is -1 when the server did not come up.
    explicit ServerProcess(const QString& databaseFile, int port = 0);
    ~ServerProcess();

    // Starts the server (with `arguments` after the usual ones) and waits until it listens;
    // false (with the reason in `error`) when it did not come up.
    bool start(const QString& databaseFile, QString* error = nullptr, int port = 0,
               const QStringList& arguments = {});
    // SIGTERM and wait; gives the exit code (-1 when it had to be killed or never ran).
    int stop();
    // SIGKILL and wait: the server gone at once, as a crash or an operator's kill -9 leaves it.
    void kill();

    // The server's standard error goes to `file` (appended) from the next start on: a log of
    // every call (--log-acessos) would fill a pipe nobody reads while a test waits for a client.
    void setErrorFile(const QString& file) { m_errorFile = file; }

    int port() const { return m_port; }
    QString address() const; // "127.0.0.1:<port>"
    bool running() const;
    qint64 processId() const { return m_process ? m_process->processId() : 0; }
    QByteArray errorOutput();
    QByteArray output(); // standard output so far, from its first line

    static QString binary();
    // A token file for --token-arquivo as an administrator makes it: `secret` and a line end,
    // read and written by its owner only. Its path, or empty when it could not be written.
    static QString writeTokenFile(const QString& file, const QByteArray& secret);

private:
    std::unique_ptr<QProcess> m_process;
    int m_port = -1;
    QByteArray m_output;
    QString m_errorFile;
};
