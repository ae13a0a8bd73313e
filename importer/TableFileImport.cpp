#include "importer/TableFileImport.h"

#include "importer/CellValues.h"
#include "importer/StagingArea.h"

#include <QSet>

using namespace Qt::Literals::StringLiterals;

TableFileImport::TableFileImport(TableReader& reader, QString fileName, int fileNumber)
    : m_reader(reader), m_fileName(std::move(fileName)), m_fileNumber(fileNumber)
{
}

const ImportCatalog::Table* TableFileImport::recognise(const ImportCatalog::Table* forced,
                                                       QList<ImportProblem>& problems)
{
    const QStringList header = m_reader.header();
    const ImportCatalog::Table* table = forced ? forced : ImportCatalog::forHeader(header);
    if (!table) {
        // The table the header comes closest to, to say what is missing or too much.
        const ImportCatalog::Table* best = nullptr;
        int bestShared = 0;
        for (const ImportCatalog::Table& t : ImportCatalog::tables()) {
            int shared = 0;
            for (const QString& h : header)
                shared += t.columnIndex(h) >= 0 ? 1 : 0;
            if (shared > bestShared ||
                (shared == bestShared && best && t.columns.size() < best->columns.size())) {
                best = &t;
                bestShared = shared;
            }
        }
        if (!best || bestShared == 0) {
            problems.append({m_fileName, 1, 0,
                             u"o cabeçalho não nomeia as colunas de nenhuma tabela (%1)"_s.arg(
                                 header.join(u", "_s))});
            return nullptr;
        }
        table = best;
    }
    // Every column of the table, once; nothing else.
    bool good = true;
    m_positions = QList<int>(table->columns.size(), -1);
    QSet<int> seen;
    for (int i = 0; i < header.size(); ++i) {
        const int c = table->columnIndex(header[i].trimmed());
        if (c < 0) {
            problems.append(
                {m_fileName, 1, i + 1,
                 u"coluna %1 não existe em %2"_s.arg(header[i].trimmed(), table->name)});
            good = false;
        } else if (seen.contains(c)) {
            problems.append({m_fileName, 1, i + 1,
                             u"coluna %1 repetida no cabeçalho"_s.arg(header[i].trimmed())});
            good = false;
        } else {
            seen.insert(c);
            m_positions[c] = i;
        }
    }
    QStringList missing;
    for (int c = 0; c < table->columns.size(); ++c)
        if (m_positions[c] < 0)
            missing.append(table->columns[c].name);
    if (!missing.isEmpty()) {
        problems.append({m_fileName, 1, 0,
                         u"faltam as colunas de %1: %2"_s.arg(table->name, missing.join(u", "_s))});
        good = false;
    }
    if (!good)
        return nullptr;
    m_table = table;
    return table;
}

int TableFileImport::columnOf(const QString& column) const
{
    if (!m_table)
        return 0;
    const int c = m_table->columnIndex(column);
    return c < 0 ? 0 : m_positions[c] + 1;
}

void TableFileImport::stage(StagingArea& staging, QList<ImportProblem>& problems, int limit,
                            qint64& beyond, const std::function<void()>& progress)
{
    const auto report = [&](ImportProblem p) {
        if (problems.size() < limit)
            problems.append(std::move(p));
        else
            ++beyond;
    };
    TableRow row;
    QVariantList values;
    const qsizetype width = m_table->columns.size();
    while (m_reader.next(row)) {
        if ((++m_rows & 0x3fff) == 0)
            progress();
        values.clear();
        bool good = true;
        for (int c = 0; c < width; ++c) {
            const int at = m_positions[c];
            const QVariant cell = at < row.cells.size() ? row.cells[at] : QVariant();
            CellValues::Result r = CellValues::convert(m_table->columns[c], cell);
            if (!r.problem.isEmpty()) {
                report({m_fileName, row.line, at + 1, r.problem});
                good = false;
                continue;
            }
            values.append(std::move(r.value));
        }
        if (row.cells.size() > m_reader.header().size()) {
            report({m_fileName, row.line, int(m_reader.header().size()) + 1,
                    u"a linha tem %1 células e o cabeçalho %2"_s.arg(row.cells.size())
                        .arg(m_reader.header().size())});
            good = false;
        }
        if (good)
            staging.add(*m_table, m_fileNumber, row.line, values);
    }
    for (const ImportProblem& p : m_reader.problems())
        report(p);
}
