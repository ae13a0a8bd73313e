#include "plan/DeflateBuffer.h"

#include <QtEndian>
#include <zlib.h>

namespace {

// QDataStream writes field by field: zlib gets them in pieces of this size.
constexpr qsizetype pendingLimit = 64 * 1024;

} // namespace

struct DeflateBuffer::Stream
{
    z_stream z{};
};

DeflateBuffer::DeflateBuffer() : m_stream(std::make_unique<Stream>())
{
    // The level qCompress uses by default.
    deflateInit(&m_stream->z, Z_DEFAULT_COMPRESSION);
    m_blob.resize(4); // the length, known at the end
    m_pending.reserve(pendingLimit);
    open(QIODevice::WriteOnly);
}

DeflateBuffer::~DeflateBuffer()
{
    deflateEnd(&m_stream->z);
}

qint64 DeflateBuffer::readData(char*, qint64)
{
    return -1;
}

qint64 DeflateBuffer::writeData(const char* data, qint64 size)
{
    m_pending.append(data, size);
    m_written += quint64(size);
    if (m_pending.size() >= pendingLimit)
        deflatePending(false);
    return size;
}

void DeflateBuffer::deflatePending(bool last)
{
    z_stream& z = m_stream->z;
    z.next_in = reinterpret_cast<Bytef*>(m_pending.data());
    z.avail_in = uInt(m_pending.size());
    int status = Z_OK;
    do {
        const qsizetype at = m_blob.size();
        const qsizetype room = qsizetype(deflateBound(&z, z.avail_in)) + 64;
        m_blob.resize(at + room);
        z.next_out = reinterpret_cast<Bytef*>(m_blob.data() + at);
        z.avail_out = uInt(room);
        status = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
        m_blob.resize(at + room - qsizetype(z.avail_out));
    } while (z.avail_in > 0 || (last && status != Z_STREAM_END));
    m_pending.clear();
}

QByteArray DeflateBuffer::finish()
{
    deflatePending(true);
    qToBigEndian(quint32(m_written), m_blob.data());
    close();
    m_blob.squeeze();
    return std::exchange(m_blob, QByteArray());
}
