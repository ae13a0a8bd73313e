#include "ServerProcess.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

QString ServerProcess::binary()
{
    return QStringLiteral(KIV_SERVER_BINARY);
}

ServerProcess::ServerProcess(const QString& databaseFile, int port)
{
    m_process.setProgram(binary());
    m_process.setArguments({u"--endereco"_s, u"127.0.0.1"_s, u"--porta"_s, QString::number(port),
                            u"--banco"_s, databaseFile});
    m_process.start();
    if (!m_process.waitForStarted(5000))
        return;
    // The first line names the port actually bound.
    static const QRegularExpression listening(u"escutando em 127\\.0\\.0\\.1:(\\d+)"_s);
    QByteArray out;
    for (int i = 0; i < 100 && m_port < 0; ++i) {
        if (!m_process.waitForReadyRead(100) && m_process.state() != QProcess::Running)
            break;
        out += m_process.readAllStandardOutput();
        const QRegularExpressionMatch m = listening.match(QString::fromUtf8(out));
        if (m.hasMatch())
            m_port = m.captured(1).toInt();
    }
}

ServerProcess::~ServerProcess()
{
    stop();
}

int ServerProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitCode();
    m_process.terminate();
    if (!m_process.waitForFinished(15000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
        return -1;
    }
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

QByteArray ServerProcess::errorOutput()
{
    return m_process.readAllStandardError();
}
