#pragma once

#include "TableReader.h"
#include "XlsxArchive.h"
#include "XlsxWorkbook.h"

#include <QXmlStreamReader>

// Reads one sheet of an Excel workbook (.xlsx) row by row: the first sheet in the workbook's
// order, or the one named (the import's --planilha). The sheet's XML is read from the zip
// stream in blocks and never held whole; the shared strings are. Cells come as
// TableReader describes them: texts (shared or inline), numbers as doubles, booleans, and
// numbers whose style formats them as dates or times as QDate, QDateTime (UTC) or QTime; an
// empty or missing cell is a null QVariant, each cell at the position its column letters
// give. The first row with any cell is the header; rows with no cell are skipped. A damaged
// archive, a missing part or damaged XML is one problem.
class XlsxReader : public TableReader
{
public:
    explicit XlsxReader(QString path, QString sheet = {});
    // Reads a workbook held in memory (the fuzz target's, a test's); `fileName` names it.
    XlsxReader(const QByteArray& bytes, QString fileName, QString sheet = {});

    bool open() override;
    QStringList header() const override { return m_header; }
    bool next(TableRow& row) override;
    QList<ImportProblem> problems() const override { return m_problems; }
    qint64 bytesRead() const override;
    qint64 bytesTotal() const override { return m_total; }

    // The sheets of the workbook, in its order (after open()).
    QStringList sheetNames() const { return m_workbook.sheetNames(); }

    static constexpr int maxColumns = 16384; // XFD, the last column a workbook has
    // Far past the 32,767 characters a spreadsheet holds in a cell: a longer text is a
    // damaged or hostile file, not held.
    static constexpr qsizetype maxCellChars = 1 << 20;

private:
    bool readRow(TableRow& row);
    bool readCell(TableRow& row);
    bool more();
    QXmlStreamReader::TokenType nextToken();
    void fail(qint64 line, int column, const QString& reason);

    QString m_path;
    QByteArray m_bytes;
    QString m_fileName;
    QString m_sheet;
    XlsxArchive m_archive;
    XlsxWorkbook m_workbook;
    QXmlStreamReader m_xml;
    QByteArray m_block;
    bool m_streamEnded = false;
    qint64 m_total = 0;
    qint64 m_streamRead = 0; // uncompressed bytes of the sheet read
    qint64 m_row = 0;        // the last row read
    bool m_inRow = false;
    bool m_done = false;
    QStringList m_header;
    QList<ImportProblem> m_problems;
};
