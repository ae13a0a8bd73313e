// A caterer's workbook: any archive is read as a sheet of rows or refused with one problem.
// An input that is not a zip is taken as the parts of a workbook instead (the sheet's XML,
// the shared strings and the styles, split at two NUL bytes), stored in a zip made here, so
// that the XML readers are reached without the archive's checksums in the way.
#include "import/XlsxReader.h"

#include <cstddef>
#include <cstdint>
#include <zlib.h>

namespace {

void le16(QByteArray& out, quint16 v)
{
    out += char(v & 0xff);
    out += char(v >> 8);
}

void le32(QByteArray& out, quint32 v)
{
    le16(out, quint16(v & 0xffff));
    le16(out, quint16(v >> 16));
}

// A zip of `parts`, stored without compression.
QByteArray storedZip(const QList<std::pair<QByteArray, QByteArray>>& parts)
{
    QByteArray out, directory;
    for (const auto& [name, data] : parts) {
        const quint32 crc =
            quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
        const quint32 offset = quint32(out.size());
        le32(out, 0x04034b50);
        for (const quint16 v : {20, 0, 0, 0, 0})
            le16(out, v);
        le32(out, crc);
        le32(out, quint32(data.size()));
        le32(out, quint32(data.size()));
        le16(out, quint16(name.size()));
        le16(out, 0);
        out += name + data;
        le32(directory, 0x02014b50);
        for (const quint16 v : {20, 20, 0, 0, 0, 0})
            le16(directory, v);
        le32(directory, crc);
        le32(directory, quint32(data.size()));
        le32(directory, quint32(data.size()));
        le16(directory, quint16(name.size()));
        for (const quint16 v : {0, 0, 0, 0})
            le16(directory, v);
        le32(directory, 0);
        le32(directory, offset);
        directory += name;
    }
    const quint32 at = quint32(out.size());
    out += directory;
    le32(out, 0x06054b50);
    le16(out, 0);
    le16(out, 0);
    le16(out, quint16(parts.size()));
    le16(out, quint16(parts.size()));
    le32(out, quint32(directory.size()));
    le32(out, at);
    le16(out, 0);
    return out;
}

const QByteArray workbook = "<workbook xmlns:r=\"r\"><workbookPr date1904=\"0\"/><sheets>"
                            "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
const QByteArray rels = "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" "
                        "Target=\"worksheets/sheet1.xml\"/></Relationships>";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    QByteArray archive = input;
    if (!input.startsWith("PK")) {
        const QList<QByteArray> parts = input.split('\0');
        QList<std::pair<QByteArray, QByteArray>> zip{{"xl/workbook.xml", workbook},
                                                     {"xl/_rels/workbook.xml.rels", rels},
                                                     {"xl/worksheets/sheet1.xml", parts.value(0)}};
        if (parts.size() > 2)
            zip.append({"xl/sharedStrings.xml", parts.value(2)});
        if (parts.size() > 4)
            zip.append({"xl/styles.xml", parts.value(4)});
        archive = storedZip(zip);
    }
    XlsxReader reader(archive, QStringLiteral("fuzz.xlsx"));
    if (reader.open()) {
        TableRow row;
        while (reader.next(row)) {
        }
    }
    if (reader.problems().size() > 1)
        __builtin_trap(); // a workbook is refused with one problem
    return 0;
}
