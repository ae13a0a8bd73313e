#include "host/TMessages.h"

void TMessages::setMessages(const QStringList& lines)
{
    m_lines = lines;
    m_texts.clear();
    for (const QString& line : lines) {
        const qsizetype bar = line.indexOf(QLatin1Char('|'));
        if (bar < 0)
            continue;
        const QString key = line.left(bar);
        // The first line of a key wins, as a lookup walking the list would find it.
        if (!m_texts.contains(key))
            m_texts.insert(key, line.mid(bar + 1));
    }
}

QString TMessages::Msg(const QString& key) const
{
    const auto it = m_texts.constFind(key);
    return it == m_texts.constEnd() ? key : it.value();
}
