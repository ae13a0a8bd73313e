#pragma once

#include <QByteArray>
#include <QString>

struct zip;
struct zip_file;

// The zip archive of a workbook, through libzip: a part read whole (the small ones: the
// workbook, its relationships, the styles, the shared strings) or a part opened as a stream
// read in blocks (a sheet, which may be large). Either a file on disk or bytes in memory.
// Failures are texts for the import's problems.
class XlsxArchive
{
public:
    XlsxArchive() = default;
    ~XlsxArchive();
    XlsxArchive(const XlsxArchive&) = delete;
    XlsxArchive& operator=(const XlsxArchive&) = delete;

    bool openFile(const QString& path, QString* fault);
    bool openBytes(const QByteArray& bytes, QString* fault);

    bool contains(const QString& part) const;
    // The whole of a part; false (with `fault`) when it is missing, damaged or larger than
    // `limit` bytes uncompressed.
    bool readPart(const QString& part, QByteArray* out, QString* fault, qint64 limit) const;

    // Opens `part` for reading in blocks (one streamed part at a time).
    bool openStream(const QString& part, QString* fault);
    // Up to `max` bytes of the open stream; empty at its end; false on a damaged stream.
    bool readStream(QByteArray* out, qint64 max, QString* fault);
    // The open stream's part, compressed and uncompressed sizes (for the progress shown).
    qint64 streamCompressedSize() const { return m_streamCompressed; }
    qint64 streamSize() const { return m_streamSize; }

private:
    zip* m_zip = nullptr;
    QByteArray m_bytes; // the archive when read from memory (libzip reads it in place)
    zip_file* m_stream = nullptr;
    qint64 m_streamCompressed = 0;
    qint64 m_streamSize = 0;
};
