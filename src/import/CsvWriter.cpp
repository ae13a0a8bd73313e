#include "import/CsvWriter.h"

#include <QLocale>

CsvWriter::CsvWriter(QIODevice* device, Dialect dialect, bool byteOrderMark)
    : m_device(device), m_dialect(dialect),
      m_delimiter(dialect == Dialect::CommaDecimalPoint ? ',' : ';'), m_pendingBom(byteOrderMark)
{
}

QString CsvWriter::quoted(const QString& cell, char delimiter)
{
    const bool needs = cell.contains(QChar::fromLatin1(delimiter)) || cell.contains(u'"') ||
                       cell.contains(u'\n') || cell.contains(u'\r');
    if (!needs)
        return cell;
    QString out = cell;
    out.replace(u'"', QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

QString CsvWriter::number(double value, int decimals) const
{
    QString text = decimals < 0 ? QString::number(value, 'g', QLocale::FloatingPointShortest)
                                : QString::number(value, 'f', decimals);
    if (decimals < 0 && text.contains(u'e')) // keep plain digits: spreadsheets read them alike
        text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (m_dialect == Dialect::SemicolonDecimalComma)
        text.replace(u'.', u',');
    return text;
}

void CsvWriter::writeRow(const QStringList& cells)
{
    QByteArray line;
    if (m_pendingBom) {
        line = "\xEF\xBB\xBF";
        m_pendingBom = false;
    }
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line += m_delimiter;
        line += quoted(cells.at(i), m_delimiter).toUtf8();
    }
    line += "\r\n";
    if (m_device->write(line) != line.size())
        m_ok = false;
}
