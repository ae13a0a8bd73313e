#include "importer/TableExport.h"

#include "appserver/ServerDatabase.h"
#include "appserver/SqlValues.h"
#include "base/CNumericLocale.h"
#include "base/HostError.h"
#include "import/CsvWriter.h"
#include "importer/ImportCatalog.h"

#include <QFile>
#include <QSaveFile>
#include <QSqlQuery>
#include <xlsxwriter.h>

using namespace Qt::Literals::StringLiterals;
using ImportCatalog::Kind;

namespace {

QSqlQuery select(QSqlDatabase& db, const ImportCatalog::Table& table)
{
    QStringList order;
    for (const QString& k : table.key) {
        const bool text = table.columns[table.columnIndex(k)].kind == Kind::Text;
        order.append(text ? k + SqlValues::byteOrder(db) : k);
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(u"SELECT %1 FROM %2 ORDER BY %3"_s.arg(table.columnNames().join(u", "_s),
                                                       table.name, order.join(u", "_s))))
        throwDatabaseError(q.lastError(), u"Não foi possível ler a tabela %1."_s.arg(table.name));
    return q;
}

qint64 writeCsv(QSqlDatabase& db, const ImportCatalog::Table& table, const QString& file)
{
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        throw HostError(u"Não foi possível gravar %1: %2."_s.arg(file, out.errorString()));
    CsvWriter writer(&out, CsvWriter::Dialect::SemicolonDecimalComma, true);
    writer.writeRow(table.columnNames());
    QSqlQuery q = select(db, table);
    qint64 rows = 0;
    QStringList cells;
    while (q.next()) {
        cells.clear();
        for (int c = 0; c < table.columns.size(); ++c) {
            const QVariant v = q.value(c);
            switch (table.columns[c].kind) {
            case Kind::Text:
                cells.append(SqlValues::chars(v));
                break;
            case Kind::Integer:
                cells.append(QString::number(v.toLongLong()));
                break;
            case Kind::Decimal:
                cells.append(writer.number(v.toDouble()));
                break;
            case Kind::Date:
                cells.append(SqlValues::dateText(SqlValues::toDate(v)));
                break;
            }
        }
        writer.writeRow(cells);
        ++rows;
    }
    fetchedOrThrow(q, u"Não foi possível ler a tabela %1."_s.arg(table.name));
    if (!writer.ok() || !out.commit())
        throw HostError(u"Não foi possível gravar %1: %2."_s.arg(file, out.errorString()));
    return rows;
}

void check(lxw_error error, const QString& file)
{
    if (error != LXW_NO_ERROR)
        throw HostError(
            u"Não foi possível gravar %1: %2."_s.arg(file, QString::fromUtf8(lxw_strerror(error))));
}

qint64 writeXlsx(QSqlDatabase& db, const ImportCatalog::Table& table, const QString& file)
{
    // The library formats every number with the C library, which would take a decimal comma.
    const CNumericLocale numbersAsInFiles;
    const QByteArray path = QFile::encodeName(file);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go to the file as they are written
    lxw_workbook* book = workbook_new_opt(path.constData(), &options);
    if (!book)
        throw HostError(u"Não foi possível criar %1."_s.arg(file));
    qint64 rows = 0;
    try {
        // A fixed creation time: the same rows give the same bytes.
        lxw_doc_properties properties{};
        properties.created = 946684800; // 2000-01-01T00:00:00Z
        check(workbook_set_properties(book, &properties), file);
        lxw_worksheet* sheet = workbook_add_worksheet(book, table.name.toUtf8().constData());
        lxw_format* dateFormat = workbook_add_format(book);
        format_set_num_format(dateFormat, "yyyy-mm-dd");
        for (int c = 0; c < table.columns.size(); ++c)
            check(worksheet_write_string(sheet, 0, lxw_col_t(c),
                                         table.columns[c].name.toUtf8().constData(), nullptr),
                  file);
        QSqlQuery q = select(db, table);
        while (q.next()) {
            const lxw_row_t r = lxw_row_t(++rows);
            for (int c = 0; c < table.columns.size(); ++c) {
                const QVariant v = q.value(c);
                const lxw_col_t col = lxw_col_t(c);
                switch (table.columns[c].kind) {
                case Kind::Text:
                    check(worksheet_write_string(sheet, r, col,
                                                 SqlValues::chars(v).toUtf8().constData(), nullptr),
                          file);
                    break;
                case Kind::Integer:
                case Kind::Decimal:
                    check(worksheet_write_number(sheet, r, col, v.toDouble(), nullptr), file);
                    break;
                case Kind::Date: {
                    const QDate d = SqlValues::toDate(v);
                    lxw_datetime when{d.year(), d.month(), d.day(), 0, 0, 0.0};
                    check(worksheet_write_datetime(sheet, r, col, &when, dateFormat), file);
                    break;
                }
                }
            }
        }
        fetchedOrThrow(q, u"Não foi possível ler a tabela %1."_s.arg(table.name));
    } catch (...) {
        workbook_close(book);
        QFile::remove(file);
        throw;
    }
    check(workbook_close(book), file);
    return rows;
}

} // namespace

qint64 TableExport::write(QSqlDatabase& db, const QString& table, const QString& file)
{
    const ImportCatalog::Table* t = ImportCatalog::find(table);
    if (!t)
        throw HostError(u"%1 não é uma tabela importável."_s.arg(table));
    return file.endsWith(u".xlsx"_s, Qt::CaseInsensitive) ? writeXlsx(db, *t, file)
                                                          : writeCsv(db, *t, file);
}
