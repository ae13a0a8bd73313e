#include "appserver/DatabaseFileCheck.h"

#include "host/HostError.h"

#include <QFile>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

void DatabaseFileCheck::beforeWriting(const QString& file)
{
    const QByteArray path = QFile::encodeName(file);
    static constexpr char magic[] = "SQLite format 3"; // with its NUL: the file's first 16 bytes
    char head[sizeof magic] = {};
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    const bool readable = fd >= 0 && ::pread(fd, head, sizeof head, 0) == ssize_t(sizeof head);
    if (fd >= 0)
        ::close(fd);
    if (!readable || std::memcmp(head, magic, sizeof magic) != 0)
        throw HostError(
            u"O arquivo do banco do servidor está danificado ou não é mais um banco SQLite (%1)."_s
                .arg(file));
    // access() also answers EPERM for an immutable file, which root could otherwise write.
    if (::access(path.constData(), W_OK) != 0)
        throw HostError(u"O banco do servidor não aceita escrita (o arquivo %1 está somente para "
                        u"leitura)."_s.arg(file));
}
