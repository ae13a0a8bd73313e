#include "importer/ImportCatalog.h"

#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace ImportCatalog {

namespace {

Column text(const char16_t* name, int size)
{
    return {QString::fromUtf16(name), Kind::Text, size, false};
}
Column chars(const char16_t* name, int size)
{
    return {QString::fromUtf16(name), Kind::Text, size, true};
}
Column integer(const char16_t* name)
{
    return {QString::fromUtf16(name), Kind::Integer, 0, false};
}
Column decimal(const char16_t* name)
{
    return {QString::fromUtf16(name), Kind::Decimal, 0, false};
}
Column date(const char16_t* name)
{
    return {QString::fromUtf16(name), Kind::Date, 0, false};
}

const QStringList legKey = {u"CDFILIAL"_s, u"CDCIA"_s, u"NRVOO"_s, u"CDTRECHO"_s};

Reference toLeg()
{
    return {legKey, u"TRECHO"_s, legKey};
}
Reference to(const QString& column, const QString& table)
{
    return {{column}, table, {column}};
}

QList<Table> build()
{
    QList<Table> list;
    list.append({u"FILIAL"_s, {text(u"CDFILIAL", 4), text(u"NMFILIAL", 40)}, {u"CDFILIAL"_s}});
    list.append({u"FILIALBASE"_s,
                 {text(u"CDFILIAL", 4), text(u"SGBASE", 5)},
                 {u"CDFILIAL"_s, u"SGBASE"_s},
                 {to(u"CDFILIAL"_s, u"FILIAL"_s)}});
    list.append({u"COMPANHIA"_s,
                 {text(u"CDCIA", 4), text(u"SGCIA", 5), text(u"NMCIA", 50), chars(u"IDNACCIA", 1)},
                 {u"CDCIA"_s}});
    list.append({u"CIAFILIAL"_s,
                 {text(u"CDFILIAL", 4), text(u"CDCIA", 4)},
                 {u"CDFILIAL"_s, u"CDCIA"_s},
                 {to(u"CDFILIAL"_s, u"FILIAL"_s), to(u"CDCIA"_s, u"COMPANHIA"_s)}});
    list.append({u"EQUIPAMENTO"_s,
                 {text(u"CDEQUIP", 4), text(u"SGEQUIP", 10), text(u"DSEQUIP", 40)},
                 {u"CDEQUIP"_s}});
    list.append({u"CLASSE"_s,
                 {text(u"CDCLASSE", 4), chars(u"IDCLASSE", 1), text(u"SGCLASSE", 32),
                  text(u"DSCLASSE", 40)},
                 {u"CDCLASSE"_s}});
    list.append({u"SERVICO"_s,
                 {text(u"CDSERVICO", 10), text(u"DSSERVICO", 50), chars(u"IDTIPSERV", 1)},
                 {u"CDSERVICO"_s}});
    list.append({u"CICLO"_s,
                 {text(u"CDCICLO", 4), text(u"IDCICLO", 10), text(u"DSCICLO", 40)},
                 {u"CDCICLO"_s}});
    list.append({u"VOO"_s,
                 {text(u"CDCIA", 4), text(u"NRVOO", 5), chars(u"IDTIPVOO", 1),
                  chars(u"HRDECOLVOO", 4), chars(u"HRPOUSOVOO", 4), text(u"CDEQUIP", 4)},
                 {u"CDCIA"_s, u"NRVOO"_s},
                 {to(u"CDCIA"_s, u"COMPANHIA"_s), to(u"CDEQUIP"_s, u"EQUIPAMENTO"_s)}});
    list.append(
        {u"TRECHO"_s,
         {text(u"CDFILIAL", 4), text(u"CDCIA", 4), text(u"NRVOO", 5), text(u"CDTRECHO", 4),
          text(u"SGBASE", 5), chars(u"PERIODICIDADE", 7), date(u"DTINIVALID"), date(u"DTFIMVALID")},
         legKey,
         {to(u"CDFILIAL"_s, u"FILIAL"_s),
          {{u"CDCIA"_s, u"NRVOO"_s}, u"VOO"_s, {u"CDCIA"_s, u"NRVOO"_s}},
          {{u"CDFILIAL"_s, u"CDCIA"_s}, u"CIAFILIAL"_s, {u"CDFILIAL"_s, u"CDCIA"_s}}}});
    list.append({u"TRECHOCLASSE"_s,
                 {text(u"CDFILIAL", 4), text(u"CDCIA", 4), text(u"NRVOO", 5), text(u"CDTRECHO", 4),
                  text(u"CDCLASSE", 4), integer(u"QTPAXPADRAO")},
                 legKey + QStringList{u"CDCLASSE"_s},
                 {toLeg(), to(u"CDCLASSE"_s, u"CLASSE"_s)}});
    list.append({u"CARGATRECHO"_s,
                 {text(u"CDFILIAL", 4), text(u"CDCIA", 4), text(u"NRVOO", 5), text(u"CDTRECHO", 4),
                  text(u"CDCLASSE", 4), text(u"CDSERVICO", 10), text(u"CDCICLO", 4),
                  decimal(u"QTSERVFIX"), decimal(u"QTSERVPAX")},
                 legKey + QStringList{u"CDCLASSE"_s, u"CDSERVICO"_s},
                 {toLeg(), to(u"CDCLASSE"_s, u"CLASSE"_s), to(u"CDSERVICO"_s, u"SERVICO"_s),
                  to(u"CDCICLO"_s, u"CICLO"_s)}});
    list.append({u"PREVISAOPAX"_s,
                 {text(u"CDFILIAL", 4), text(u"CDCIA", 4), text(u"NRVOO", 5), text(u"CDTRECHO", 4),
                  date(u"DTPREV"), text(u"CDCLASSE", 4), integer(u"QTPAX")},
                 legKey + QStringList{u"DTPREV"_s, u"CDCLASSE"_s},
                 {toLeg(), to(u"CDCLASSE"_s, u"CLASSE"_s)},
                 u"DTPREV"_s});
    return list;
}

} // namespace

int Table::columnIndex(const QString& column) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList Table::columnNames() const
{
    QStringList names;
    for (const Column& c : columns)
        names.append(c.name);
    return names;
}

const QList<Table>& tables()
{
    static const QList<Table> list = build();
    return list;
}

const Table* find(const QString& name)
{
    for (const Table& t : tables())
        if (t.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

const Table* forHeader(const QStringList& header)
{
    QSet<QString> names;
    for (const QString& h : header)
        names.insert(h.trimmed().toUpper());
    for (const Table& t : tables()) {
        const QStringList columns = t.columnNames();
        if (names == QSet<QString>(columns.begin(), columns.end()) &&
            header.size() == columns.size())
            return &t;
    }
    return nullptr;
}

int order(const QString& table)
{
    for (int i = 0; i < tables().size(); ++i)
        if (tables()[i].name == table)
            return i;
    return int(tables().size());
}

} // namespace ImportCatalog
