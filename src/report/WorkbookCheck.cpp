/*
 * Decides whether the worksheets of an xlsx file are complete by walking its zip structure in a
 * memory map. The closing record leads to the central directory, and each worksheet entry there to
 * its local header and data, whose last 64 bytes must end with the closing tag. The first failure
 * ends the walk and is described through the problem pointer, which must not be null.
 */
#include "report/WorkbookCheck.h"

#include <QFile>
#include <zlib.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Zip numbers are little-endian and may be unaligned, hence byte by byte: 50 4b 05 06 reads as
// 0x06054b50.
quint32 le32(const uchar* p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
quint16 le16(const uchar* p)
{
    return quint16(p[0] | p[1] << 8);
}

// Inflates one deflated entry and keeps the end of its text.
bool inflatedEnd(const uchar* data, qint64 size, QByteArray* end)
{
    z_stream z{};
    // Negative window bits select raw deflate, as zip entries carry no zlib header.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(size);
    QByteArray out(256 * 1024, Qt::Uninitialized);
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        status = inflate(&z, Z_NO_FLUSH);
        const qsizetype produced = out.size() - qsizetype(z.avail_out);
        // The old tail is joined before cutting, so a closing tag split over two chunks survives.
        if (produced > 0)
            *end = (*end + out.left(produced)).right(64);
    }
    inflateEnd(&z);
    // Input that runs out early leaves the loop with another status, so a cut stream is refused.
    return status == Z_STREAM_END;
}

} // namespace

bool WorkbookCheck::sheetsComplete(const QString& path, QString* problem)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = file.errorString();
        return false;
    }
    const qint64 size = file.size();
    const uchar* zip = file.map(0, size);
    if (!zip) {
        *problem = file.errorString();
        return false;
    }
    // The end of the central directory: the last record with its signature.
    qint64 eocd = -1;
    // The record takes 22 bytes plus a comment of up to 65535, which bounds the search.
    for (qint64 at = size - 22; at >= 0 && at >= size - 22 - 65535; --at) {
        if (le32(zip + at) == 0x06054b50) {
            eocd = at;
            break;
        }
    }
    if (eocd < 0) {
        *problem = u"o arquivo não é um zip completo"_s;
        return false;
    }
    const quint16 entries = le16(zip + eocd + 10);
    qint64 at = le32(zip + eocd + 16);
    int sheets = 0;
    for (quint16 i = 0; i < entries; ++i) {
        if (at + 46 > size || le32(zip + at) != 0x02014b50) {
            *problem = u"o índice do zip está incompleto"_s;
            return false;
        }
        const quint16 method = le16(zip + at + 10);
        const qint64 compressed = le32(zip + at + 20);
        const quint16 nameLength = le16(zip + at + 28);
        // Entries vary in length: "xl/worksheets/sheet1.xml" without extra field or comment puts
        // the next one 46 + 24 = 70 bytes on.
        const qint64 next = at + 46 + nameLength + le16(zip + at + 30) + le16(zip + at + 32);
        const qint64 local = le32(zip + at + 42);
        const QByteArray name(reinterpret_cast<const char*>(zip + at + 46), nameLength);
        at = next;
        if (!name.startsWith("xl/worksheets/sheet") || !name.endsWith(".xml"))
            continue;
        ++sheets;
        if (local + 30 > size || le32(zip + local) != 0x04034b50) {
            *problem = u"a planilha %1 não está no zip"_s.arg(QString::fromUtf8(name));
            return false;
        }
        // The local header's own lengths count here, since its extra field may differ from the
        // central one.
        const qint64 data = local + 30 + le16(zip + local + 26) + le16(zip + local + 28);
        if (data + compressed > size) {
            *problem = u"a planilha %1 está cortada"_s.arg(QString::fromUtf8(name));
            return false;
        }
        QByteArray end;
        const bool read = method == 0 ? (end = QByteArray(reinterpret_cast<const char*>(zip + data),
                                                          qsizetype(compressed))
                                                   .right(64),
                                         true)
                                      : inflatedEnd(zip + data, compressed, &end);
        if (!read || !end.trimmed().endsWith("</worksheet>")) {
            *problem = u"a planilha %1 ficou incompleta"_s.arg(QString::fromUtf8(name));
            return false;
        }
    }
    // Without this, a zip holding no worksheet would pass, as the loop had nothing to refuse.
    if (sheets == 0) {
        *problem = u"a pasta de trabalho não tem planilhas"_s;
        return false;
    }
    return true;
}
