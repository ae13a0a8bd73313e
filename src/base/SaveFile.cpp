#include "base/SaveFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString& shortWrite()
{
    static const QString text = QStringLiteral(
        "o disco não aceitou todos os dados (cheio, ou o arquivo acima do tamanho permitido)");
    return text;
}

} // namespace

// The reason of a failed write as the file says it; a write that failed in the file's buffer
// says no more than the device's "Unknown error", which tells the user nothing.
QString SaveFile::failureText() const
{
    static const QString unknown = QFile().errorString();
    const QString text = errorString();
    return error() == QFileDevice::NoError || text.isEmpty() || text == unknown ? shortWrite()
                                                                                : text;
}

bool SaveFile::open(OpenMode flags)
{
    const QFileInfo target(fileName());
    if (target.exists() && !target.isFile()) {
        setErrorString(QStringLiteral("não é um arquivo comum (uma pasta, um dispositivo, um FIFO "
                                      "ou um terminal) e não é substituído"));
        return false;
    }
    return QSaveFile::open(flags);
}

bool SaveFile::complete()
{
    if (isOpen() && m_writeFailure.isEmpty() && (!flush() || size() < m_end))
        m_writeFailure = failureText();
    if (!m_writeFailure.isEmpty())
        setErrorString(m_writeFailure);
    return m_writeFailure.isEmpty();
}

bool SaveFile::commit()
{
    if (!complete()) {
        cancelWriting();
        QSaveFile::commit(); // drops the temporary file
        setErrorString(m_writeFailure);
        return false;
    }
    return QSaveFile::commit();
}

qint64 SaveFile::writeData(const char* data, qint64 length)
{
    const qint64 at = pos();
    qint64 written = 0;
    while (written < length) {
        const qint64 n = QSaveFile::writeData(data + written, length - written);
        if (n <= 0) {
            // QSaveFile keeps the failure for commit(); its text is kept here, since closing
            // the file clears it.
            if (m_writeFailure.isEmpty())
                m_writeFailure = failureText();
            return -1;
        }
        written += n;
    }
    m_end = std::max(m_end, at + written);
    return written;
}
