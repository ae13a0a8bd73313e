#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// The line of every key and array element of a JSON text, by its path ("columns/3/decimals"),
// found in one pass over the text, so that a message about any value can name its line
// without searching the text again. Made for texts that have already parsed as JSON.
class JsonLineIndex
{
public:
    explicit JsonLineIndex(const QByteArray& json);

    // The 1-based line where the value at `path` starts (its key, for an object member);
    // 0 when the text has no such value.
    int line(const QString& path) const { return m_lines.value(path, 0); }

    // The path of `key` in the object at `path`, and of element `index` of the array there.
    static QString member(const QString& path, const QString& key);
    static QString element(const QString& path, qsizetype index);

private:
    QHash<QString, int> m_lines;
};
