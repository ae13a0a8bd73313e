#include "wire/GzipStream.h"

#include "base/HostError.h"

#include <QList>
#include <zlib.h>

struct GzipStream::State
{
    z_stream z{};
};

GzipStream::GzipStream() : m_state(std::make_unique<State>())
{
    // 15 + 16: the window of 32 KiB with gzip's header and trailer; level 6, zlib's default,
    // keeps a leg-day's compression well below its time on the database.
    if (deflateInit2(&m_state->z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw HostError(QStringLiteral("Não foi possível iniciar a compressão gzip."));
}

GzipStream::~GzipStream()
{
    deflateEnd(&m_state->z);
}

QByteArray GzipStream::deflate(const QByteArray& piece, int flush)
{
    z_stream& z = m_state->z;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.constData()));
    z.avail_in = uInt(piece.size());
    QByteArray out;
    char buffer[16384];
    do {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        ::deflate(&z, flush);
        out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
    } while (z.avail_out == 0);
    return out;
}

QByteArray GzipStream::add(const QByteArray& piece)
{
    return deflate(piece, Z_SYNC_FLUSH);
}

QByteArray GzipStream::finish()
{
    return deflate(QByteArray(), Z_FINISH);
}

QByteArray GzipStream::compress(const QByteArray& body)
{
    GzipStream gzip;
    return gzip.deflate(body, Z_FINISH);
}

bool GzipStream::accepted(const QByteArray& acceptEncoding)
{
    // "gzip", "gzip;q=0.8", "x-gzip"; refused as "gzip;q=0".
    for (const QByteArray& item : acceptEncoding.split(',')) {
        const QList<QByteArray> parts = item.split(';');
        const QByteArray coding = parts.value(0).trimmed().toLower();
        if (coding != "gzip" && coding != "x-gzip")
            continue;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QByteArray p = parts.at(i).trimmed().toLower();
            if (p.startsWith("q=") && p.mid(2).toDouble() <= 0)
                return false;
        }
        return true;
    }
    return false;
}
