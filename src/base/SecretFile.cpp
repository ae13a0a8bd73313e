#include "base/SecretFile.h"

#include "base/HostError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

QString SecretFile::whyUnfit(const QByteArray& secret)
{
    if (secret.size() < minimumBytes)
        return u"o token tem %1 bytes, menos que os %2 exigidos"_s.arg(secret.size())
            .arg(minimumBytes);
    for (const char c : secret) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f)
            return u"o token tem espaços ou caracteres de controle"_s;
    }
    return QString();
}

QByteArray SecretFile::read(const QString& file)
{
    const QString shown = QDir::toNativeSeparators(file);
    const QByteArray path = QFile::encodeName(file);
    struct stat info
    {
    };
    if (::stat(path.constData(), &info) != 0)
        throw HostError(
            u"arquivo de token %1: %2."_s.arg(shown, QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISREG(info.st_mode))
        throw HostError(u"arquivo de token %1: não é um arquivo comum."_s.arg(shown));
    // A secret others may read is no longer the server's and its clients' alone.
    if ((info.st_mode & 077) != 0)
        throw HostError(u"arquivo de token %1: o grupo ou outros usuários têm acesso a ele "
                        u"(modo %2); use chmod 600 %1."_s.arg(shown)
                            .arg(QString::number(info.st_mode & 0777, 8).rightJustified(4, u'0')));
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw HostError(u"arquivo de token %1: %2."_s.arg(shown, in.errorString()));
    // A token is short; more than this is not a token file.
    QByteArray secret = in.read(64 * 1024);
    if (secret.endsWith('\n'))
        secret.chop(1);
    if (secret.endsWith('\r'))
        secret.chop(1);
    const QString why = whyUnfit(secret);
    if (!why.isEmpty())
        throw HostError(u"arquivo de token %1: %2."_s.arg(shown, why));
    return secret;
}

QByteArray SecretFile::digest(const QByteArray& secret)
{
    return QCryptographicHash::hash(secret, QCryptographicHash::Sha256);
}

bool SecretFile::sameDigest(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    // Every byte is looked at whatever the first difference.
    unsigned char differ = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        differ |= static_cast<unsigned char>(a[i] ^ b[i]);
    return differ == 0;
}
