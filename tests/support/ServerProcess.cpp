#include "ServerProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

QString ServerProcess::binary()
{
    return QStringLiteral(KIV_SERVER_BINARY);
}

ServerProcess::ServerProcess() = default;

ServerProcess::ServerProcess(const QString& databaseFile, int port)
{
    start(databaseFile, nullptr, port);
}

ServerProcess::~ServerProcess()
{
    stop();
}

bool ServerProcess::start(const QString& databaseFile, QString* error, int port,
                          const QStringList& arguments)
{
    stop();
    m_port = -1;
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    if (!m_errorFile.isEmpty())
        m_process->setStandardErrorFile(m_errorFile, QIODevice::Append);
    m_process->start(binary(), QStringList{u"--endereco"_s, u"127.0.0.1"_s, u"--porta"_s,
                                           QString::number(port), u"--banco"_s, databaseFile} +
                                   arguments);
    if (!m_process->waitForStarted(10000)) {
        if (error)
            *error = m_process->errorString();
        return false;
    }
    // The first line names the port actually bound (on the address asked for, loopback
    // unless `arguments` name another).
    static const QRegularExpression listening(u"escutando em \\S*:(\\d+)"_s);
    QByteArray& out = m_output;
    out.clear();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
        if (!m_process->waitForReadyRead(100) && m_process->state() != QProcess::Running)
            break;
        out += m_process->readAllStandardOutput();
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(out));
        if (match.hasMatch()) {
            m_port = match.captured(1).toInt();
            return true;
        }
    }
    if (error)
        *error = u"o servidor não começou a escutar: %1 %2"_s.arg(
            QString::fromUtf8(out), QString::fromUtf8(m_process->readAllStandardError()));
    return false;
}

void ServerProcess::kill()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    m_process->kill();
    m_process->waitForFinished(10000);
}

int ServerProcess::stop()
{
    if (!m_process)
        return -1;
    if (m_process->state() == QProcess::NotRunning)
        return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
    m_process->terminate();
    if (!m_process->waitForFinished(15000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
        return -1;
    }
    return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
}

QString ServerProcess::address() const
{
    return u"127.0.0.1:%1"_s.arg(m_port);
}

bool ServerProcess::running() const
{
    return m_process && m_process->state() == QProcess::Running;
}

QByteArray ServerProcess::output()
{
    if (m_process)
        m_output += m_process->readAllStandardOutput();
    return m_output;
}

QByteArray ServerProcess::errorOutput()
{
    return m_process ? m_process->readAllStandardError() : QByteArray();
}

QString ServerProcess::writeTokenFile(const QString& file, const QByteArray& secret)
{
    QFile token(file);
    if (!token.open(QIODevice::WriteOnly) || token.write(secret + '\n') != secret.size() + 1)
        return {};
    token.close();
    if (!token.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        return {};
    return file;
}
