#include "report/JsonLineIndex.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QList>

namespace {

// A container being read: an object (whose next string is a key) or an array.
struct Open
{
    QString path;
    bool object = false;
    bool expectKey = true; // objects: the next string is a key
    qsizetype index = 0;   // arrays: the element being read
};

} // namespace

JsonLineIndex::JsonLineIndex(const QByteArray& json)
{
    QList<Open> stack;
    QString pendingPath; // the path of the value that comes next (after a key's colon)
    bool valueExpected = true;
    int line = 1;
    const char* p = json.constData();
    const char* end = p + json.size();

    // The path of a value that starts here, recorded with its line when it is an element.
    const auto valueStarts = [&]() -> QString {
        if (stack.isEmpty())
            return QString();
        Open& top = stack.last();
        if (top.object)
            return pendingPath;
        const QString path = element(top.path, top.index);
        m_lines.insert(path, line);
        return path;
    };

    while (p != end) {
        const char c = *p;
        if (c == '\n') {
            ++line;
            ++p;
            continue;
        }
        if (c == '"') {
            const char* start = ++p;
            bool escaped = false;
            while (p != end && *p != '"') {
                if (*p == '\\') {
                    escaped = true;
                    if (++p == end)
                        break;
                }
                ++p;
            }
            const QByteArray raw(start, p - start);
            if (p != end)
                ++p;
            if (!stack.isEmpty() && stack.last().object && stack.last().expectKey) {
                // Keys are decoded as the JSON reader decodes them, so the paths agree.
                const QString key =
                    escaped ? QJsonDocument::fromJson("[\"" + raw + "\"]").array().at(0).toString()
                            : QString::fromUtf8(raw);
                pendingPath = member(stack.last().path, key);
                m_lines.insert(pendingPath, line);
                stack.last().expectKey = false;
            } else {
                valueStarts();
                valueExpected = false;
            }
            continue;
        }
        switch (c) {
        case '{':
        case '[': {
            const QString path = valueStarts();
            stack.append(Open{path, c == '{'});
            valueExpected = true;
            break;
        }
        case '}':
        case ']':
            if (!stack.isEmpty())
                stack.removeLast();
            valueExpected = false;
            break;
        case ',':
            if (!stack.isEmpty()) {
                if (stack.last().object)
                    stack.last().expectKey = true;
                else
                    ++stack.last().index;
            }
            valueExpected = true;
            break;
        case ':':
            valueExpected = true;
            break;
        case ' ':
        case '\t':
        case '\r':
            break;
        default:
            // A number or a literal: record an element's line at its first character.
            if (valueExpected) {
                valueStarts();
                valueExpected = false;
            }
            break;
        }
        ++p;
    }
}

QString JsonLineIndex::member(const QString& path, const QString& key)
{
    return path.isEmpty() ? key : path + u'/' + key;
}

QString JsonLineIndex::element(const QString& path, qsizetype index)
{
    return path + u'/' + QString::number(index);
}
