#include "base/ConsoleLine.h"

#include <QByteArray>

void say(FILE* to, const QString& line)
{
    const QByteArray bytes = (line + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    std::fflush(to);
}
