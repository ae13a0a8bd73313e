#pragma once

#include <QIODevice>
#include <QStringList>

// Writes a table as CSV in the dialect CsvReader reads back: one of the two forms spreadsheets
// in Brazil and elsewhere open directly (`;` between cells with a decimal comma, or `,` with a
// decimal point), CR LF line ends, a cell quoted only when it holds the delimiter, a quote or a
// line break, UTF-8 with a byte-order mark when asked (what a spreadsheet needs to see UTF-8).
// The same rows always give the same bytes, so an export of an import of an export is
// byte-identical.
class CsvWriter
{
public:
    enum class Dialect { SemicolonDecimalComma, CommaDecimalPoint };

    CsvWriter(QIODevice* device, Dialect dialect, bool byteOrderMark = false);

    void writeRow(const QStringList& cells);
    // A number in the dialect's decimal separator, without group separators; `decimals` < 0
    // gives the shortest form that reads back exactly.
    QString number(double value, int decimals = -1) const;

    char delimiter() const { return m_delimiter; }
    QChar decimalSeparator() const { return m_dialect == Dialect::CommaDecimalPoint ? u'.' : u','; }
    // False once a write to the device failed.
    bool ok() const { return m_ok; }

    static QString quoted(const QString& cell, char delimiter);

private:
    QIODevice* m_device;
    Dialect m_dialect;
    char m_delimiter;
    bool m_pendingBom;
    bool m_ok = true;
};
