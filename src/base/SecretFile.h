#pragma once

#include <QByteArray>
#include <QString>

// The shared secret (token) of the application server and its clients, read from a file that
// only its owner may read, and compared without telling by the time taken how much matched.
class SecretFile
{
public:
    static constexpr qsizetype minimumBytes = 32;

    // The secret held in `file`, without its trailing line end. Refused with a HostError that
    // names the file and the reason, never its content: the group or others have any access
    // to it (mode & 077), it cannot be read, it is shorter than `minimumBytes`, or it holds a
    // blank or a control character (it travels in an HTTP header).
    static QByteArray read(const QString& file);

    // The same checks on a secret given otherwise (a settings value); an empty text when it
    // is acceptable, else the reason.
    static QString whyUnfit(const QByteArray& secret);

    // SHA-256 of `secret`: what a server keeps and compares, so that lengths never leak.
    static QByteArray digest(const QByteArray& secret);
    // Whether two digests are equal, in a time that does not depend on where they differ.
    static bool sameDigest(const QByteArray& a, const QByteArray& b);
};
