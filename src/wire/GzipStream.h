#pragma once

#include <QByteArray>
#include <memory>

// gzip (RFC 1952) written piece by piece, each piece flushed (Z_SYNC_FLUSH) so that the reader
// can inflate it as soon as it arrives: a streamed reply's leg-day is never held back in the
// compressor waiting for the next one. compress() makes a whole body in one go.
class GzipStream
{
public:
    GzipStream();
    ~GzipStream();
    GzipStream(const GzipStream&) = delete;
    GzipStream& operator=(const GzipStream&) = delete;

    // The compressed bytes of `piece`, flushed.
    QByteArray add(const QByteArray& piece);
    // The stream's end (its trailer).
    QByteArray finish();

    static QByteArray compress(const QByteArray& body);
    // Whether an Accept-Encoding header's value admits gzip.
    static bool accepted(const QByteArray& acceptEncoding);

private:
    QByteArray deflate(const QByteArray& piece, int flush);
    struct State;
    std::unique_ptr<State> m_state;
};
