#pragma once

#include "TableReader.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <memory>

// Reads a CSV file of a caterer's master data or passenger forecasts, one row at a time:
// the dialect spreadsheets and airline systems export (RFC 4180 quoting: a quoted cell may
// hold the delimiter, doubled quotes and line breaks; CR LF or LF line ends), with `;` or `,`
// between cells as the header row shows, UTF-8 with or without a byte-order mark, or Latin-1
// when the user says the file is so. The file is read in blocks and never held whole. A file
// that is not UTF-8 (and not declared Latin-1) is refused at its first bad line, so that
// mangled names never reach the database. Blank lines are skipped. Cells are QStrings: the
// importer converts them by their column's type.
class CsvReader : public TableReader
{
public:
    enum class Encoding { Utf8, Latin1 };

    explicit CsvReader(QString path, Encoding encoding = Encoding::Utf8);
    // Reads from an open device instead of a file; `fileName` names it in problems.
    CsvReader(QIODevice* device, QString fileName, Encoding encoding = Encoding::Utf8);

    bool open() override;
    QStringList header() const override { return m_header; }
    bool next(TableRow& row) override;
    QList<ImportProblem> problems() const override { return m_problems; }
    qint64 bytesRead() const override { return m_consumed + m_pos; }
    qint64 bytesTotal() const override;

    // The delimiter found from the header row (`;` or `,`).
    char delimiter() const { return m_delimiter; }

    // The longest record read; a longer one (an unclosed quote running through the file) is
    // refused rather than held.
    static constexpr qsizetype maxRecordBytes = 1 << 20;

private:
    enum class Read { Record, End, Fault };
    Read readRecord(QList<QByteArray>& cells, qint64& firstLine);
    bool fill();
    void chooseDelimiter();
    bool decode(const QList<QByteArray>& cells, qint64 firstLine, QList<QString>& texts);
    void fail(qint64 line, int column, const QString& reason);

    std::unique_ptr<QFile> m_file;
    QIODevice* m_device = nullptr;
    QString m_fileName;
    Encoding m_encoding;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qint64 m_consumed = 0; // bytes of the file before m_buffer
    bool m_atEnd = false;
    qint64 m_line = 1; // the line of the next byte
    char m_delimiter = ';';
    QStringList m_header;
    QList<ImportProblem> m_problems;
    QList<QByteArray> m_cells; // reused between rows
};
