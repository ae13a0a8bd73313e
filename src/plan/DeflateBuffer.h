#pragma once

#include <QByteArray>
#include <QIODevice>

#include <memory>

// A write-only device that compresses what is written to it as it comes, into the blob
// qUncompress reads back (the length before compression in four big-endian bytes, then the
// zlib stream). A plan kept in the history is packed through it, so the packed rows of a
// large plan never stand whole in memory beside the plan before they are compressed.
class DeflateBuffer : public QIODevice
{
public:
    DeflateBuffer();
    ~DeflateBuffer() override;

    // Ends the stream and hands over the blob; the device is closed.
    QByteArray finish();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    void deflatePending(bool last);

    struct Stream;
    std::unique_ptr<Stream> m_stream;
    QByteArray m_pending; // written, not yet compressed: small writes go to zlib together
    QByteArray m_blob;
    quint64 m_written = 0;
};
