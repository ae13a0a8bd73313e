#pragma once

#include "base/DataPacket.h"
#include "wire/JsonScanner.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QVariant>

// Reads wire text straight into variants and data packets, without a document tree: the
// path of every well-formed message, which is nearly all of them. It only ever succeeds
// with the values that the document reader and WireCodec::decode give for the same text;
// on anything else (a syntax error, a value the wire does not spell, a repeated member, a
// packet whose rows come before its fields) it gives up, and the caller reads the text
// again through the document reader for the exact failure. So it needs no messages of its
// own, and a failure costs one more read.
class WireReader
{
public:
    static constexpr int maxDepth = 64;

    explicit WireReader(const QByteArray& text)
        : m_in(text.constData(), text.constData() + text.size(),
               std::numeric_limits<qsizetype>::max())
    {
    }

    JsonScanner& in() { return m_in; }

    // One wire value (WireCodec::decode) at `depth` (the document is depth 1).
    bool value(QVariant& out, int depth);
    // Any JSON value, checked and passed over.
    bool skip(int depth);
    // An integer (no fraction or exponent, within 64 bits).
    bool integer(qint64& out);
    // A member name without escapes, then its ':'; the value follows.
    bool key(QByteArrayView& out);
    // Opens an object at `depth`: true with `empty` set when it closes at once.
    bool openObject(int depth, bool& empty);
    // After a member's value: true with `more` set for ',' and cleared for '}'.
    bool nextMember(bool& more);
    // Nothing but blanks after the document.
    bool atDocumentEnd()
    {
        m_in.skipBlanks();
        return m_in.atEnd();
    }
    // The next byte after blanks, or 0 at the end.
    char peek()
    {
        m_in.skipBlanks();
        return m_in.atEnd() ? 0 : m_in.peek();
    }

private:
    bool array(QVariant& out, int depth);
    bool object(QVariant& out, int depth);
    bool packet(QVariant& out, int depth);
    bool field(FieldDef& def, int depth);
    bool rows(DataPacket& packet, int depth);
    // Opens an array or object at `depth` (after blanks).
    bool take(char open, int depth);

    JsonScanner m_in;
};
