#include "import/XlsxReader.h"

#include <QDateTime>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint64 blockSize = 64 * 1024;

// "B12" gives column 2 (from 1); 0 when the reference has no letters, -1 past XFD.
int columnOf(QStringView reference)
{
    int column = 0;
    for (const QChar c : reference) {
        const char16_t u = c.unicode();
        if (u < u'A' || u > u'Z')
            break;
        column = column * 26 + (u - u'A' + 1);
        if (column > XlsxReader::maxColumns)
            return -1;
    }
    return column;
}

QString headerText(const QVariant& cell)
{
    if (cell.typeId() == QMetaType::Double)
        return QString::number(cell.toDouble(), 'g', QLocale::FloatingPointShortest);
    return cell.toString().trimmed();
}

} // namespace

XlsxReader::XlsxReader(QString path, QString sheet)
    : m_path(path), m_fileName(std::move(path)), m_sheet(std::move(sheet))
{
}

XlsxReader::XlsxReader(const QByteArray& bytes, QString fileName, QString sheet)
    : m_bytes(bytes), m_fileName(std::move(fileName)), m_sheet(std::move(sheet))
{
}

void XlsxReader::fail(qint64 line, int column, const QString& reason)
{
    m_problems.append({m_fileName, line, column, reason});
    m_done = true;
}

qint64 XlsxReader::bytesRead() const
{
    if (m_done || m_archive.streamSize() <= 0)
        return m_done ? m_total : 0;
    // The parts before the sheet count as read; the sheet as far as its text has come.
    const qint64 sheet = m_archive.streamCompressedSize();
    return m_total - sheet +
           sheet * qMin(m_streamRead, m_archive.streamSize()) / m_archive.streamSize();
}

bool XlsxReader::open()
{
    QString fault;
    const bool opened = m_path.isEmpty() ? m_archive.openBytes(m_bytes, &fault)
                                         : m_archive.openFile(m_path, &fault);
    m_total = m_path.isEmpty() ? m_bytes.size() : QFileInfo(m_path).size();
    m_bytes.clear(); // libzip holds its own copy
    if (!opened || !m_workbook.read(m_archive, &fault)) {
        fail(0, 0, fault);
        return false;
    }
    const QString part = m_workbook.sheetPart(m_sheet);
    if (part.isEmpty()) {
        fail(0, 0,
             m_sheet.isEmpty() ? u"a pasta de trabalho não tem planilhas"_s
                               : u"a planilha \"%1\" não existe; as planilhas são: %2"_s.arg(
                                     m_sheet, m_workbook.sheetNames().join(u", "_s)));
        return false;
    }
    if (!m_archive.openStream(part, &fault)) {
        fail(0, 0, fault);
        return false;
    }
    TableRow row;
    if (!readRow(row)) {
        if (m_problems.isEmpty())
            fail(1, 0,
                 u"a planilha está vazia: falta a linha de cabeçalho com os nomes das colunas"_s);
        return false;
    }
    for (const QVariant& cell : row.cells)
        m_header << headerText(cell);
    return true;
}

bool XlsxReader::next(TableRow& row)
{
    if (m_done)
        return false;
    if (!readRow(row))
        return false;
    if (row.cells.size() < m_header.size())
        row.cells.resize(m_header.size());
    return true;
}

// Feeds the XML reader the sheet's next block; false at the stream's end or a fault.
bool XlsxReader::more()
{
    if (m_streamEnded)
        return false;
    QString fault;
    if (!m_archive.readStream(&m_block, blockSize, &fault)) {
        fail(m_row + 1, 0, fault);
        return false;
    }
    if (m_block.isEmpty()) {
        m_streamEnded = true;
        return false;
    }
    m_streamRead += m_block.size();
    m_xml.addData(m_block);
    return true;
}

// The sheet's next XML token, its text read on into the next block where a block ends
// inside it; Invalid (with the problem recorded) at a fault.
QXmlStreamReader::TokenType XlsxReader::nextToken()
{
    for (;;) {
        const QXmlStreamReader::TokenType token = m_xml.readNext();
        if (token == QXmlStreamReader::DTD) {
            fail(m_inRow ? m_row : m_row + 1, 0,
                 u"a planilha está danificada: tipo de documento inesperado"_s);
            return QXmlStreamReader::Invalid;
        }
        if (token != QXmlStreamReader::Invalid)
            return token;
        if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && more())
            continue;
        if (!m_done)
            fail(m_inRow ? m_row : m_row + 1, 0,
                 u"a planilha está danificada (XML, linha %1: %2)"_s.arg(m_xml.lineNumber())
                     .arg(m_xml.errorString()));
        return QXmlStreamReader::Invalid;
    }
}

// The next row holding a cell; false at the sheet's end or a fault.
bool XlsxReader::readRow(TableRow& row)
{
    bool& inRow = m_inRow;
    for (;;) {
        const QXmlStreamReader::TokenType token = nextToken();
        if (token == QXmlStreamReader::Invalid)
            return false;
        if (token == QXmlStreamReader::EndDocument) {
            m_done = true;
            return false;
        }
        if (token == QXmlStreamReader::StartElement) {
            if (m_xml.name() == u"row") {
                inRow = true;
                const qint64 r = m_xml.attributes().value(QLatin1String("r")).toLongLong();
                row.line = r > 0 ? r : m_row + 1;
                m_row = row.line;
                row.cells.clear();
            } else if (inRow && m_xml.name() == u"c") {
                if (!readCell(row))
                    return false;
            }
        } else if (token == QXmlStreamReader::EndElement && inRow && m_xml.name() == u"row") {
            inRow = false;
            for (const QVariant& cell : row.cells) {
                if (!cell.isNull())
                    return true;
            }
        }
    }
}

// One <c> element, from its start to its end, into its column of `row`.
bool XlsxReader::readCell(TableRow& row)
{
    const QXmlStreamAttributes a = m_xml.attributes();
    const QStringView reference = a.value(QLatin1String("r"));
    int column = reference.isEmpty() ? int(row.cells.size()) + 1 : columnOf(reference);
    if (column <= 0) {
        fail(m_row, 0, u"a célula \"%1\" não tem uma coluna que exista"_s.arg(reference));
        return false;
    }
    const QString type = a.value(QLatin1String("t")).toString();
    const int style = a.value(QLatin1String("s")).toInt();
    QString value;   // <v>
    QString inlined; // <is>'s texts
    int depth = 0;
    enum { Other, Value, InlineText } where = Other;
    bool inInline = false, phonetic = false;
    for (;;) {
        const QXmlStreamReader::TokenType token = nextToken();
        if (token == QXmlStreamReader::Invalid)
            return false;
        if (token == QXmlStreamReader::EndDocument) {
            fail(m_row, column, u"a planilha termina no meio de uma célula"_s);
            return false;
        }
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QStringView name = m_xml.name();
            if (depth == 1 && name == u"v")
                where = Value;
            else if (depth == 1 && name == u"is")
                inInline = true;
            else if (inInline && name == u"rPh")
                phonetic = true;
            else if (inInline && !phonetic && name == u"t")
                where = InlineText;
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 0)
                break; // </c>
            const QStringView name = m_xml.name();
            if (name == u"rPh")
                phonetic = false;
            else if (name == u"is")
                inInline = false;
            where = Other;
            --depth;
        } else if (token == QXmlStreamReader::Characters) {
            if (where == Value)
                value += m_xml.text();
            else if (where == InlineText)
                inlined += m_xml.text();
            if (value.size() + inlined.size() > maxCellChars) {
                fail(m_row, column, u"a célula passa de %1 caracteres"_s.arg(maxCellChars));
                return false;
            }
        }
    }

    QVariant cell;
    if (type == u"s") {
        bool ok = false;
        const int index = value.trimmed().toInt(&ok);
        if (!ok || index < 0 || index >= m_workbook.sharedStrings().size()) {
            fail(m_row, column,
                 u"a célula aponta um texto compartilhado que não existe (%1)"_s.arg(value));
            return false;
        }
        cell = m_workbook.sharedStrings().at(index);
    } else if (type == u"inlineStr") {
        cell = inlined;
    } else if (type == u"str" || type == u"e") {
        cell = value; // a formula's text, or an error such as "#N/A" shown as it is
    } else if (type == u"b") {
        cell = value.trimmed() == u"1" || value.trimmed() == u"true";
    } else if (type == u"d") {
        const QDateTime when = QDateTime::fromString(value.trimmed(), Qt::ISODate);
        cell = when.isValid() ? QVariant(when) : QVariant(value);
    } else if (!value.isEmpty()) {
        bool ok = false;
        const double number = value.trimmed().toDouble(&ok);
        if (!ok) {
            fail(m_row, column, u"a célula deveria ter um número e tem \"%1\""_s.arg(value));
            return false;
        }
        cell = m_workbook.value(number, m_workbook.styleKind(style));
    }
    if (cell.isNull() || (cell.typeId() == QMetaType::QString && cell.toString().isEmpty()))
        return true;
    if (row.cells.size() < column)
        row.cells.resize(column);
    row.cells[column - 1] = cell;
    return true;
}
