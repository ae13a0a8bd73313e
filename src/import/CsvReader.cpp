#include "import/CsvReader.h"

#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qsizetype blockSize = 64 * 1024;

// The offset of the first byte of `bytes` that does not belong to a well-formed UTF-8
// sequence (overlong forms, surrogates and code points past U+10FFFF included), or -1.
qsizetype firstBadUtf8(const QByteArray& bytes)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0)
                low = 0xA0;
            if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0)
                low = 0x90;
            if (c == 0xF4)
                high = 0x8F;
        } else {
            return i;
        }
        if (i + extra >= n)
            return i;
        if (s[i + 1] < low || s[i + 1] > high)
            return i;
        for (int k = 2; k <= extra; ++k) {
            if (s[i + k] < 0x80 || s[i + k] > 0xBF)
                return i;
        }
        i += extra + 1;
    }
    return -1;
}

} // namespace

CsvReader::CsvReader(QString path, Encoding encoding)
    : m_file(std::make_unique<QFile>(path)), m_device(m_file.get()), m_fileName(std::move(path)),
      m_encoding(encoding)
{
}

CsvReader::CsvReader(QIODevice* device, QString fileName, Encoding encoding)
    : m_device(device), m_fileName(std::move(fileName)), m_encoding(encoding)
{
}

qint64 CsvReader::bytesTotal() const
{
    return m_device->isSequential() ? 0 : m_device->size();
}

void CsvReader::fail(qint64 line, int column, const QString& reason)
{
    m_problems.append({m_fileName, line, column, reason});
}

bool CsvReader::fill()
{
    if (m_atEnd)
        return false;
    // Keep the unread tail, drop what was read.
    m_consumed += m_pos;
    m_buffer.remove(0, m_pos);
    m_pos = 0;
    const qsizetype kept = m_buffer.size();
    m_buffer.resize(kept + blockSize);
    const qint64 got = m_device->read(m_buffer.data() + kept, blockSize);
    m_buffer.resize(kept + qMax<qint64>(got, 0));
    if (got <= 0) {
        m_atEnd = true;
        return false;
    }
    return true;
}

bool CsvReader::open()
{
    if (m_file && !m_file->open(QIODevice::ReadOnly)) {
        fail(0, 0, u"não foi possível abrir o arquivo: %1"_s.arg(m_file->errorString()));
        return false;
    }
    while (m_buffer.size() < 3 && fill()) {
    }
    if (m_buffer.startsWith("\xEF\xBB\xBF"))
        m_pos = 3;
    chooseDelimiter();
    QList<QByteArray> cells;
    qint64 line = 0;
    const Read read = readRecord(cells, line);
    if (read == Read::Fault)
        return false;
    if (read == Read::End) {
        fail(1, 0, u"o arquivo está vazio: falta a linha de cabeçalho com os nomes das colunas"_s);
        return false;
    }
    QList<QString> texts;
    if (!decode(cells, line, texts))
        return false;
    for (QString& text : texts)
        text = text.trimmed();
    m_header = texts;
    return true;
}

// The header row holds column names, which never contain a delimiter: the one of `;` and `,`
// it uses more (outside quotes) is the file's. A header of one column gives `;`.
void CsvReader::chooseDelimiter()
{
    qsizetype i = m_pos;
    int semicolons = 0, commas = 0;
    bool quoted = false;
    for (;;) {
        if (i >= m_buffer.size()) {
            const qsizetype scanned = i - m_pos; // fill() moves the unread tail to the front
            if (scanned >= maxRecordBytes || !fill())
                break;
            i = m_pos + scanned;
            continue;
        }
        const char c = m_buffer.at(i++);
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\n' || c == '\r'))
            break;
        else if (!quoted && c == ';')
            ++semicolons;
        else if (!quoted && c == ',')
            ++commas;
    }
    m_delimiter = commas > semicolons ? ',' : ';';
}

CsvReader::Read CsvReader::readRecord(QList<QByteArray>& cells, qint64& firstLine)
{
    cells.clear();
    for (;;) {
        // Skip blank lines (a line end right at the start of a record).
        if (m_pos >= m_buffer.size() && !fill())
            return Read::End;
        const char c = m_buffer.at(m_pos);
        if (c == '\n') {
            ++m_pos;
            ++m_line;
        } else if (c == '\r') {
            ++m_pos;
        } else {
            break;
        }
    }
    firstLine = m_line;
    QByteArray cell;
    qsizetype recordBytes = 0;
    bool quoted = false;     // inside a quoted cell
    bool wasQuoted = false;  // the current cell began with a quote
    bool afterQuote = false; // a quoted cell has closed; only a delimiter or line end may follow
    const char delimiter = m_delimiter;
    for (;;) {
        if (recordBytes > maxRecordBytes) {
            fail(firstLine, 0,
                 u"a linha passa de %1 bytes (aspas sem fechamento?)"_s.arg(maxRecordBytes));
            return Read::Fault;
        }
        if (m_pos >= m_buffer.size() && !fill()) {
            if (quoted) {
                fail(firstLine, int(cells.size()) + 1,
                     u"as aspas abertas nesta linha não se fecham até o fim do arquivo"_s);
                return Read::Fault;
            }
            cells.append(cell);
            return Read::Record;
        }
        const char* data = m_buffer.constData();
        const qsizetype size = m_buffer.size();
        if (!quoted && !afterQuote && !wasQuoted && cell.isEmpty() && data[m_pos] == '"') {
            quoted = wasQuoted = true;
            ++m_pos;
            ++recordBytes;
            continue;
        }
        if (quoted) {
            // Copy up to the next quote in one go.
            const qsizetype start = m_pos;
            while (m_pos < size && data[m_pos] != '"') {
                if (data[m_pos] == '\n')
                    ++m_line;
                ++m_pos;
            }
            cell.append(data + start, m_pos - start);
            recordBytes += m_pos - start;
            if (m_pos >= size)
                continue;
            // A quote: doubled it is one quote, else it closes the cell.
            if (m_pos + 1 >= size && !fill()) {
                ++m_pos;
                quoted = false;
                afterQuote = true;
                continue;
            }
            data = m_buffer.constData();
            if (m_buffer.at(m_pos + 1) == '"') {
                cell.append('"');
                m_pos += 2;
                recordBytes += 2;
            } else {
                ++m_pos;
                ++recordBytes;
                quoted = false;
                afterQuote = true;
            }
            continue;
        }
        {
            const char c = data[m_pos];
            if (c == delimiter) {
                cells.append(cell);
                cell.clear();
                wasQuoted = afterQuote = false;
                ++m_pos;
                ++recordBytes;
                continue;
            }
            if (c == '\n' || c == '\r') {
                ++m_pos;
                if (c == '\n') {
                    ++m_line;
                } else {
                    if (m_pos >= m_buffer.size())
                        fill();
                    if (m_pos < m_buffer.size() && m_buffer.at(m_pos) == '\n') {
                        ++m_pos;
                        ++m_line;
                    } else {
                        ++m_line; // a lone CR ends a line as well
                    }
                }
                cells.append(cell);
                return Read::Record;
            }
            if (afterQuote) {
                fail(m_line, int(cells.size()) + 1,
                     u"depois das aspas que fecham o campo vem \"%1\"; aspas dentro de um campo "
                     u"entre aspas se escrevem dobradas"_s.arg(QChar::fromLatin1(c)));
                return Read::Fault;
            }
            // Copy the plain run up to the next special byte.
            const qsizetype start = m_pos;
            while (m_pos < size) {
                const char d = data[m_pos];
                if (d == delimiter || d == '\n' || d == '\r')
                    break;
                ++m_pos;
            }
            cell.append(data + start, m_pos - start);
            recordBytes += m_pos - start;
        }
    }
}

bool CsvReader::decode(const QList<QByteArray>& cells, qint64 firstLine, QList<QString>& texts)
{
    texts.clear();
    texts.reserve(cells.size());
    qint64 line = firstLine;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const QByteArray& bytes = cells.at(i);
        if (m_encoding == Encoding::Latin1) {
            texts.append(QString::fromLatin1(bytes));
        } else {
            const qsizetype bad = firstBadUtf8(bytes);
            if (bad >= 0) {
                fail(line + bytes.left(bad).count('\n'), int(i) + 1,
                     u"o arquivo não está em UTF-8 (byte 0x%1); se foi gravado em Latin-1, "
                     u"diga-o com --codificacao latin1"_s.arg(
                         QString::number(uchar(bytes.at(bad)), 16)
                             .toUpper()
                             .rightJustified(2, u'0')));
                return false;
            }
            texts.append(QString::fromUtf8(bytes));
        }
        line += bytes.count('\n');
    }
    return true;
}

bool CsvReader::next(TableRow& row)
{
    if (!m_problems.isEmpty())
        return false;
    qint64 line = 0;
    if (readRecord(m_cells, line) != Read::Record)
        return false;
    QList<QString> texts;
    if (!decode(m_cells, line, texts))
        return false;
    row.line = line;
    row.cells.clear();
    row.cells.reserve(texts.size());
    for (QString& text : texts)
        row.cells.append(std::move(text));
    return true;
}
