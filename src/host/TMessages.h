#pragma once

#include <QHash>
#include <QStringList>

// A screen's message table: the ordered list of "key|text" lines and the lookup by key.
class TMessages
{
public:
    TMessages() = default;
    explicit TMessages(const QStringList& lines) { setMessages(lines); }

    const QStringList& Messages() const { return m_lines; }
    void setMessages(const QStringList& lines); // replaces the list whole

    // The text of the line whose key equals `key` exactly (accents and case included);
    // a key absent from the list gives the key itself back.
    QString Msg(const QString& key) const;

private:
    QStringList m_lines;
    QHash<QString, QString> m_texts;
};
