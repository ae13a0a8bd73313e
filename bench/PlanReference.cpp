/*
 * Makes the expected report rows straight from the SQLite tables and writes them as PDF or JSON.
 * `build()` comes first: it reads the classes, which fix the column layout, then folds the ordered
 * result of one query into a row per leg and day. `writePdf()` and `toJson()` read the columns and
 * rows it leaves behind, without touching the database. `countLegs()` stands apart and needs no
 * `build()`. Through all of it a null text means a cell without a value, which differs from an
 * empty one.
 */
#include "PlanReference.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// The fixed columns after the class groups, in the work report's order.
const QStringList fixedColumns{
    u"DTREF"_s,   u"NRSEQSERV"_s, u"INDPERIODO"_s, u"CDPERIODO"_s, u"DSPERIODO"_s,  u"CDCIA"_s,
    u"SGCIA"_s,   u"DTPREV"_s,    u"NMCIA"_s,      u"NRVOO"_s,     u"HRPOUSOVOO"_s, u"HRDECOLVOO"_s,
    u"SGEQUIP"_s, u"QTTOTPAX"_s,  u"SGTRECHO"_s,   u"CDTRECHO"_s,  u"CDFILIAL"_s};
// Positions in `fixedColumns`, so both have to keep the same order. In a row they count from the
// end of the class groups: with 3 classes, 15 group columns come first and QTTOTPAX, position 13,
// is column 28.
enum Fixed {
    DTREF,
    NRSEQSERV,
    INDPERIODO,
    CDPERIODO,
    DSPERIODO,
    CDCIA,
    SGCIA,
    DTPREV,
    NMCIA,
    NRVOO,
    HRPOUSOVOO,
    HRDECOLVOO,
    SGEQUIP,
    QTTOTPAX,
    SGTRECHO,
    CDTRECHO,
    CDFILIAL
};
// The columns of one class group, in order; the class code is appended to each, as in CDSERV0000.
// Their number is the 5 in the column arithmetic below, and `build()` writes to them by offset 0
// to 4, so a change here has to be made there too.
const QStringList groupPrefixes{u"SGCLASERV"_s, u"CDSERV"_s, u"DSSERV"_s, u"QTPAXSERV"_s,
                                u"IDCICLO"_s};

// The heading of the crew's class is the message "Trip.", whatever the table stores.
const QString tripText = u"Trip."_s;
// The planners' locale writes quantities with a decimal comma.
const QString decimalPoint = u","_s;

// Every plan row of the branch's plan for the date, in the order the run writes them: legs by
// company abbreviation, flight and leg; a daily leg on the daily day only, any other leg on
// each weekday it flies, dated the first such day on or after the reference date, kept when
// the leg is valid and flies that date; then the leg's loads of the four service types by
// class and service, each with the passengers of its class (the forecast of the date, else
// the leg's default) times its ratio plus its fixed part. The leg's passengers are the sum
// over its cabin classes, the crew (kind "4") left out.
const QString planRowsSql = uR"(
WITH PARAMETRO(REF, FILIAL) AS (SELECT date(?), ?),
DIA(CODIGO, POSICAO, NOME) AS (VALUES ('1', 0, 'Diário'), ('2', 1, 'Domingo'),
    ('3', 2, 'Segunda-Feira'), ('4', 3, 'Terça-Feira'), ('5', 4, 'Quarta-Feira'),
    ('6', 5, 'Quinta-Feira'), ('7', 6, 'Sexta-Feira'), ('8', 7, 'Sábado')),
TRECHODIA AS (
    SELECT T.CDFILIAL, T.CDCIA, T.NRVOO, T.CDTRECHO, T.SGBASE, T.PERIODICIDADE, T.DTINIVALID,
           T.DTFIMVALID, C.SGCIA, C.NMCIA, V.HRDECOLVOO, V.HRPOUSOVOO, E.SGEQUIP, D.CODIGO,
           D.NOME,
           CASE WHEN D.CODIGO = '1' THEN P.REF
                ELSE date(P.REF, '+' || ((D.POSICAO - 1 - CAST(strftime('%w', P.REF) AS INTEGER)
                                          + 7) % 7) || ' days') END AS DIA
    FROM PARAMETRO P
    JOIN TRECHO T ON T.CDFILIAL = P.FILIAL
    JOIN CIAFILIAL F ON F.CDFILIAL = T.CDFILIAL AND F.CDCIA = T.CDCIA
    JOIN COMPANHIA C ON C.CDCIA = T.CDCIA AND C.IDNACCIA IN ('1', '2')
    JOIN VOO V ON V.CDCIA = T.CDCIA AND V.NRVOO = T.NRVOO
    JOIN EQUIPAMENTO E ON E.CDEQUIP = V.CDEQUIP
    JOIN DIA D ON (T.PERIODICIDADE = '1111111' AND D.CODIGO = '1')
               OR (T.PERIODICIDADE <> '1111111' AND D.CODIGO <> '1'
                   AND substr(T.PERIODICIDADE, D.POSICAO, 1) = '1')),
VALIDO AS MATERIALIZED (
    SELECT L.*,
           (SELECT SUM(COALESCE(PX.QTPAX, TC.QTPAXPADRAO)) FROM TRECHOCLASSE TC
            JOIN CLASSE K ON K.CDCLASSE = TC.CDCLASSE
            LEFT JOIN PREVISAOPAX PX ON PX.CDFILIAL = TC.CDFILIAL AND PX.CDCIA = TC.CDCIA
                 AND PX.NRVOO = TC.NRVOO AND PX.CDTRECHO = TC.CDTRECHO
                 AND PX.CDCLASSE = TC.CDCLASSE AND PX.DTPREV = L.DIA
            WHERE TC.CDFILIAL = L.CDFILIAL AND TC.CDCIA = L.CDCIA AND TC.NRVOO = L.NRVOO
              AND TC.CDTRECHO = L.CDTRECHO AND K.IDCLASSE <> '4') AS QTTOTPAX
    FROM TRECHODIA L
    WHERE L.DIA BETWEEN L.DTINIVALID AND L.DTFIMVALID
      AND substr(L.PERIODICIDADE, CAST(strftime('%w', L.DIA) AS INTEGER) + 1, 1) = '1')
SELECT L.CDCIA, L.NRVOO, L.CDTRECHO, L.CODIGO, L.NOME, L.DIA, L.SGCIA, L.NMCIA, L.HRDECOLVOO,
       L.HRPOUSOVOO, L.SGEQUIP, L.SGBASE, L.PERIODICIDADE, L.QTTOTPAX, G.CDCLASSE, K.IDCLASSE,
       G.CDSERVICO, S.DSSERVICO, CY.IDCICLO,
       COALESCE(PX.QTPAX, TC.QTPAXPADRAO, 0) * G.QTSERVPAX + G.QTSERVFIX AS QTSERV
FROM VALIDO L
JOIN CARGATRECHO G ON G.CDFILIAL = L.CDFILIAL AND G.CDCIA = L.CDCIA AND G.NRVOO = L.NRVOO
     AND G.CDTRECHO = L.CDTRECHO
JOIN SERVICO S ON S.CDSERVICO = G.CDSERVICO AND S.IDTIPSERV IN ('1', '2', '3', '5')
JOIN CLASSE K ON K.CDCLASSE = G.CDCLASSE
JOIN CICLO CY ON CY.CDCICLO = G.CDCICLO
LEFT JOIN PREVISAOPAX PX ON PX.CDFILIAL = G.CDFILIAL AND PX.CDCIA = G.CDCIA
     AND PX.NRVOO = G.NRVOO AND PX.CDTRECHO = G.CDTRECHO AND PX.CDCLASSE = G.CDCLASSE
     AND PX.DTPREV = L.DIA
LEFT JOIN TRECHOCLASSE TC ON TC.CDFILIAL = G.CDFILIAL AND TC.CDCIA = G.CDCIA
     AND TC.NRVOO = G.NRVOO AND TC.CDTRECHO = G.CDTRECHO AND TC.CDCLASSE = G.CDCLASSE
ORDER BY L.SGCIA, L.NRVOO, L.CDTRECHO, L.CODIGO, G.CDCLASSE, G.CDSERVICO)"_s;

// Positions in the final SELECT of the query above; the values are read by number, so the two
// lists must change together.
enum Col {
    cCdCia,
    cNrVoo,
    cCdTrecho,
    cCodigo,
    cNome,
    cDia,
    cSgCia,
    cNmCia,
    cDecol,
    cPouso,
    cEquip,
    cBase,
    cPeriodicidade,
    cTotPax,
    cClasse,
    cIdClasse,
    cServico,
    cDsServico,
    cIdCiclo,
    cQtServ
};

// A connection of its own for the life of one use, closed and removed after it.
class Connection
{
public:
    // Qt keeps connections in a registry by name, so a fresh UUID lets several be open at once
    // without one replacing another. A failed open is kept for `ok()` and `error()`.
    explicit Connection(const QString& file) : m_name(QUuid::createUuid().toString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        db.setDatabaseName(file);
        m_ok = db.open();
        if (!m_ok)
            m_error = db.lastError().text();
    }
    // Qt wants no query or handle in use when a connection is removed. The handle in the
    // constructor is local for this reason, and users declare their query after the Connection, so
    // that it is destroyed first.
    ~Connection()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
    bool m_ok = false;
    QString m_error;
};

// A gathered cell: one line per service, the lines joined by CR LF.
void gather(QString& cell, const QString& value)
{
    // Tests for null and not for empty: an empty text already stored holds its line, and the next
    // value goes below it. "10" followed by "12" gives "10", CR LF, "12".
    if (cell.isNull())
        cell = value;
    else
        cell += u"\r\n"_s + value;
}

} // namespace

PlanReference::PlanReference(const QString& databaseFile, const QString& branch, const QDate& date)
    : m_databaseFile(databaseFile), m_branch(branch), m_date(date)
{
}

// Lays out the columns: five per class in code order, then the fixed ones, so 3 classes give 15 +
// 17 = 32. The old lists are cleared once the query has succeeded, which lets `build()` run again
// without doubling them.
bool PlanReference::readClasses(QString* error)
{
    Connection c(m_databaseFile);
    QSqlQuery q(c.db());
    if (!c.ok() ||
        !q.exec(u"SELECT CDCLASSE, IDCLASSE, SGCLASSE FROM CLASSE ORDER BY CDCLASSE"_s)) {
        *error = c.ok() ? q.lastError().text() : c.error();
        return false;
    }
    m_classCodes.clear();
    m_classHeadings.clear();
    m_columns.clear();
    while (q.next()) {
        const QString code = q.value(0).toString();
        m_classCodes << code;
        // The class of kind "4" takes the fixed heading in place of its own abbreviation. Headings
        // are cut to 20 characters, like most texts of the row.
        m_classHeadings
            << (q.value(1).toString() == u"4" ? tripText : q.value(2).toString()).left(20);
        for (const QString& prefix : groupPrefixes)
            m_columns << prefix + code;
    }
    m_columns += fixedColumns;
    return true;
}

// Runs the query once and folds its rows in a single pass. After a false return the rows may be
// missing or incomplete, so they should not be written or compared.
bool PlanReference::build(QString* error)
{
    if (!readClasses(error))
        return false;
    Connection c(m_databaseFile);
    QSqlQuery q(c.db());
    // Set before the query runs: the rows are read once from first to last, and the driver need
    // not keep those already passed.
    q.setForwardOnly(true);
    if (!c.ok() || !q.prepare(planRowsSql)) {
        *error = c.ok() ? q.lastError().text() : c.error();
        return false;
    }
    // The values bind by position: the date first, in the ISO form SQLite's date functions read,
    // then the branch. For a weekday leg the query moves the date on. From a Wednesday (%w is 3),
    // a Friday leg with POSICAO 6 gives (6 - 1 - 3 + 7) % 7 = 2 days, and a Monday leg with
    // POSICAO 2 gives 5.
    q.addBindValue(m_date.toString(Qt::ISODate));
    q.addBindValue(m_branch);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }

    // From class code to the first column of its group: the third class starts at column 10.
    QHash<QString, int> groupStart;
    for (int k = 0; k < m_classCodes.size(); ++k)
        groupStart.insert(m_classCodes[k], 5 * k);
    const int fixed = int(5 * m_classCodes.size());
    const QString reference = m_date.toString(Qt::ISODate);
    m_rows.clear();
    m_planRows = 0;
    // The fold compares with the key of the previous plan row alone, so it relies on the query's
    // ORDER BY to bring the rows of a leg and day together.
    QString lastKey;
    while (q.next()) {
        ++m_planRows;
        const QString cia = q.value(cCdCia).toString(), voo = q.value(cNrVoo).toString(),
                      trecho = q.value(cCdTrecho).toString(), day = q.value(cCodigo).toString();
        // The bars keep neighbouring codes apart: without them flight 1, leg 23 and flight 12, leg
        // 3 would give the same key.
        const QString key = day + u'|' + cia + u'|' + voo + u'|' + trecho;
        if (m_rows.isEmpty() || key.compare(lastKey, Qt::CaseInsensitive) != 0) {
            lastKey = key;
            // Starts with null cells. The class headings are then filled in for all groups, also
            // those that get no service on this leg, while their other cells stay null.
            Row row(m_columns.size());
            for (int k = 0; k < m_classCodes.size(); ++k)
                row[5 * k] = m_classHeadings[k];
            m_rows.append(row);
        }
        // NRSEQSERV gets no value in the lines below and stays null.
        Row& row = m_rows.last();
        // The fixed columns: the last plan row of the leg and day stands.
        row[fixed + INDPERIODO] = day.left(20);
        row[fixed + CDCIA] = cia.left(20);
        row[fixed + NRVOO] = voo.left(20);
        row[fixed + CDTRECHO] = trecho.left(20);
        row[fixed + CDPERIODO] = q.value(cPeriodicidade).toString().left(20);
        row[fixed + DSPERIODO] = q.value(cNome).toString().left(20);
        row[fixed + DTREF] = reference;
        row[fixed + DTPREV] = q.value(cDia).toString();
        row[fixed + SGCIA] = q.value(cSgCia).toString().left(20);
        row[fixed + NMCIA] = q.value(cNmCia).toString().left(20);
        row[fixed + HRPOUSOVOO] = q.value(cPouso).toString().left(20);
        row[fixed + HRDECOLVOO] = q.value(cDecol).toString().left(20);
        row[fixed + SGEQUIP] = q.value(cEquip).toString().left(20);
        // The shortest digits that read back as the same number, because `toJson()` turns this
        // text into a number again. A leg without a total gives 0.
        row[fixed + QTTOTPAX] =
            QString::number(q.value(cTotPax).toDouble(), 'g', QLocale::FloatingPointShortest);
        row[fixed + SGTRECHO] = q.value(cBase).toString().left(20);
        row[fixed + CDFILIAL] = m_branch.left(20);

        // Services of the class of kind "4" go to the group of code 0000, whatever code their own
        // class has. If the class table has no such code, the lookup below fails and the build
        // stops with an error.
        const QString group =
            q.value(cIdClasse).toString() == u"4" ? u"0000"_s : q.value(cClasse).toString();
        const auto start = groupStart.constFind(group);
        if (start == groupStart.cend()) {
            *error = u"no column CDSERV%1 for a plan row of %2"_s.arg(group, key);
            return false;
        }
        // Fifteen significant digits drop the noise of binary fractions: 3 passengers at a ratio
        // of 0.1 compute to 0.30000000000000004 and are written as "0,3".
        QString quantity = QString::number(q.value(cQtServ).toDouble(), 'g', 15);
        quantity.replace(u'.', decimalPoint);
        // Offset 0 of the group holds the heading, so the gathered cells are at 1 to 4.
        gather(row[*start + 1], q.value(cServico).toString());
        gather(row[*start + 2], q.value(cDsServico).toString().left(25));
        gather(row[*start + 3], quantity);
        gather(row[*start + 4], q.value(cIdCiclo).toString());
    }
    // `next()` returns false at the end of the rows and also on a failure halfway; without this
    // check a broken read would pass for a shorter plan.
    if (q.lastError().isValid()) {
        *error = q.lastError().text();
        return false;
    }
    // Each new row goes in before the row saved last: the table lists them newest first.
    std::reverse(m_rows.begin(), m_rows.end());
    return true;
}

// Applies the branch, company and flight joins of the plan query but not its dates, weekdays or
// loads, so legs that give no report row are counted as well.
int PlanReference::countLegs(QString* error) const
{
    Connection c(m_databaseFile);
    QSqlQuery q(c.db());
    if (!c.ok() || !q.prepare(u"SELECT COUNT(*) FROM TRECHO T "
                              "JOIN CIAFILIAL F ON F.CDFILIAL = T.CDFILIAL AND F.CDCIA = T.CDCIA "
                              "JOIN COMPANHIA C ON C.CDCIA = T.CDCIA AND C.IDNACCIA IN ('1', '2') "
                              "JOIN VOO V ON V.CDCIA = T.CDCIA AND V.NRVOO = T.NRVOO "
                              "WHERE T.CDFILIAL = ?"_s)) {
        *error = c.ok() ? q.lastError().text() : c.error();
        return -1;
    }
    q.addBindValue(m_branch);
    // COUNT(*) yields a row even when nothing matches, so 0 is a valid answer and -1 means
    // failure.
    if (!q.exec() || !q.next()) {
        *error = q.lastError().text();
        return -1;
    }
    return q.value(0).toInt();
}

// Places texts on a plain grid of equal columns and `rowsPerPage` equal slots. Nothing is wrapped
// or clipped: a wide text runs over the next column, and a tall cell over the slot below.
bool PlanReference::writePdf(const QString& file, QString* error) const
{
    QPdfWriter writer(file);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Landscape);
    // Set before painting starts and before the sizes below are taken, as these are counted in
    // dots of this resolution.
    writer.setResolution(300);
    QPainter painter;
    if (!painter.begin(&writer)) {
        *error = u"cannot write %1"_s.arg(file);
        return false;
    }
    QFont font(u"DejaVu Sans"_s);
    font.setPointSizeF(6.5);
    painter.setFont(font);
    // Measured for the writer, so that line heights come in its dots and not in those of a screen.
    const QFontMetricsF metrics(font, &writer);
    const double columnWidth = writer.width() / double(m_columns.size());
    const double slotHeight = writer.height() / double(rowsPerPage);
    for (int r = 0; r < m_rows.size(); ++r) {
        // The first page exists once painting has begun. With two rows per page, new ones start at
        // rows 2, 4 and so on.
        if (r > 0 && r % rowsPerPage == 0)
            writer.newPage();
        // `drawText` takes the baseline, so the ascent is added to keep the first line inside its
        // slot. Row 3 falls into the second slot of its page.
        const double top = (r % rowsPerPage) * slotHeight + metrics.ascent();
        const Row& row = m_rows[r];
        for (int c = 0; c < row.size(); ++c) {
            if (row[c].isNull())
                continue;
            double y = top;
            for (const QStringView line : QStringView(row[c]).split(u"\r\n"_s)) {
                painter.drawText(QPointF(c * columnWidth, y), line.toString());
                y += metrics.height();
            }
        }
    }
    // Ending the painter completes the file, so its result is the result of the whole write.
    return painter.end();
}

// The columns go out as an array of their own because a JSON object in Qt sorts its keys and would
// lose their order.
QByteArray PlanReference::toJson() const
{
    QJsonArray columns;
    for (const QString& name : m_columns)
        columns.append(QJsonObject{{u"name"_s, name}});
    // Counted back from the end, as the class groups before it vary: with 32 columns, 32 - 17 + 13
    // = 28. This is the one cell written as a number; the others stay texts.
    const int totalPax = int(m_columns.size()) - int(fixedColumns.size()) + QTTOTPAX;
    QJsonArray rows;
    for (const Row& row : m_rows) {
        QJsonObject o;
        for (int c = 0; c < row.size(); ++c) {
            // Written as an explicit null: the comparison treats a missing field and a null one as
            // different.
            if (row[c].isNull())
                o.insert(m_columns[c], QJsonValue::Null);
            else if (c == totalPax)
                o.insert(m_columns[c], row[c].toDouble());
            else
                o.insert(m_columns[c], row[c]);
        }
        rows.append(o);
    }
    return QJsonDocument(QJsonObject{{u"columns"_s, columns}, {u"rows"_s, rows}})
        .toJson(QJsonDocument::Compact);
}
