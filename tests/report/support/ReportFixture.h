/*
 * Builds work report datasets in memory from plain structs, so tests need neither server nor plan.
 * A test describes its flights as Row values and passes them with a list of Class to dataset,
 * which lets packet flatten both into field definitions and value lists and loads the result.
 * Values are matched to columns purely by position, so the field order and the value order in
 * packet have to change together.
 */
#pragma once

#include "base/DataPacket.h"
#include "dataset/ClientDataset.h"

#include <QDate>
#include <QStringList>
#include <memory>

// Work report datasets shaped like the plan's: one five-column group per service class
// (SGCLASERV, CDSERV, DSSERV, QTPAXSERV, IDCICLO + class code), then the seventeen fixed
// columns, the service columns gathered with CR LF between lines.
namespace fixture {

// One service line of a class. Every member is text, including the quantity, because the lines of
// a class are joined into one cell per column.
struct Service
{
    QString code;
    QString description;
    QString quantity;
    QString cycle;
};

// The defaults describe a complete flight, so a test sets only the members it is about. A default
// row has no services.
struct Row
{
    QString day = QStringLiteral("1");
    QString dayName = QStringLiteral("Diário");
    QString company = QStringLiteral("KV");
    QString companyName = QStringLiteral("KIV LINHAS AÉREAS");
    QString flight = QStringLiteral("1234");
    QString leg = QStringLiteral("01");
    QString base = QStringLiteral("GRU");
    QString takeOff = QStringLiteral("0930");
    QString landing = QStringLiteral("1145");
    QString equipment = QStringLiteral("B738");
    double passengers = 180;
    QDate date = QDate(2024, 3, 6);
    QList<QList<Service>> classes; // per class of the dataset, in its order
};

// The code becomes the suffix of the five column names; the abbreviation is repeated as a value in
// each row.
struct Class
{
    QString code;
    QString abbreviation;
};

// Two classes make 2 x 5 + 17 = 27 columns.
inline QList<Class> standardClasses()
{
    return {{QStringLiteral("0001"), QStringLiteral("EXEC")},
            {QStringLiteral("0002"), QStringLiteral("ECON")}};
}

inline DataPacket packet(const QList<Class>& classes, const QList<Row>& rows)
{
    DataPacket p;
    for (const Class& c : classes) {
        p.fields.append({QStringLiteral("SGCLASERV") + c.code, FieldType::String, 20});
        // These four prefixes stand in the same order as the four lists joined further down;
        // swapping one side alone would put values under the wrong heading.
        for (const char* prefix : {"CDSERV", "DSSERV", "QTPAXSERV", "IDCICLO"})
            p.fields.append({QString::fromLatin1(prefix) + c.code, FieldType::String, 0});
    }
    const QList<FieldDef> fixed{{QStringLiteral("DTREF"), FieldType::Date},
                                {QStringLiteral("NRSEQSERV"), FieldType::Integer},
                                {QStringLiteral("INDPERIODO"), FieldType::String, 20},
                                {QStringLiteral("CDPERIODO"), FieldType::String, 20},
                                {QStringLiteral("DSPERIODO"), FieldType::String, 20},
                                {QStringLiteral("CDCIA"), FieldType::String, 20},
                                {QStringLiteral("SGCIA"), FieldType::String, 20},
                                {QStringLiteral("DTPREV"), FieldType::Date},
                                {QStringLiteral("NMCIA"), FieldType::String, 0},
                                {QStringLiteral("NRVOO"), FieldType::String, 20},
                                {QStringLiteral("HRPOUSOVOO"), FieldType::String, 20},
                                {QStringLiteral("HRDECOLVOO"), FieldType::String, 20},
                                {QStringLiteral("SGEQUIP"), FieldType::String, 20},
                                {QStringLiteral("QTTOTPAX"), FieldType::Float},
                                {QStringLiteral("SGTRECHO"), FieldType::String, 20},
                                {QStringLiteral("CDTRECHO"), FieldType::String, 20},
                                {QStringLiteral("CDFILIAL"), FieldType::String, 20}};
    p.fields += fixed;
    for (const Row& r : rows) {
        QVariantList v;
        for (qsizetype c = 0; c < classes.size(); ++c) {
            v << classes[c].abbreviation;
            // QList::value returns an empty list past the end, so a row may describe fewer classes
            // than the dataset has.
            const QList<Service> services = r.classes.value(c);
            QStringList codes, descriptions, quantities, cycles;
            for (const Service& s : services) {
                // The four lists grow in step, so line n of each cell belongs to the same service.
                codes << s.code;
                descriptions << s.description;
                quantities << s.quantity;
                cycles << s.cycle;
            }
            const QString crlf = QStringLiteral("\r\n");
            // Codes A01 and A02 become one cell "A01", CR LF, "A02". A class without services gets
            // null values and not empty texts, though its abbreviation is still filled in.
            for (const QStringList* list : {&codes, &descriptions, &quantities, &cycles})
                v << (services.isEmpty() ? QVariant() : QVariant(list->join(crlf)));
        }
        // Follows the order of the fixed fields: landing precedes takeOff because HRPOUSOVOO
        // precedes HRDECOLVOO, base fills SGTRECHO and leg fills CDTRECHO. The company code serves
        // both CDCIA and SGCIA, and NRSEQSERV stays null. Only DTPREV follows the date of the row;
        // DTREF is fixed.
        v << QDate(2024, 3, 6) << QVariant() << r.day << QStringLiteral("1111111") << r.dayName
          << r.company << r.company << r.date << r.companyName << r.flight << r.landing << r.takeOff
          << r.equipment << r.passengers << r.base << r.leg << QStringLiteral("0001");
        p.rows << v;
    }
    return p;
}

// The caller owns the dataset and has to keep it alive while anything points to it. Without rows
// it still has all its columns, which suits tests of an empty report.
inline std::unique_ptr<ClientDataset> dataset(const QList<Class>& classes, const QList<Row>& rows)
{
    auto ds = std::make_unique<ClientDataset>(QStringLiteral("cdsTrabRelatorio"));
    ds->loadPacket(packet(classes, rows));
    return ds;
}

// `count` services named <prefix>01, <prefix>02, ...
inline QList<Service> services(const QString& prefix, int count)
{
    QList<Service> out;
    // Prefix A and count 2 give A01 with quantity 10 and A02 with quantity 20. Numbers are padded
    // to two digits, so codes up to 99 have equal length; a count of 0 gives an empty list.
    for (int i = 1; i <= count; ++i)
        out.append({prefix + QString::number(i).rightJustified(2, QLatin1Char('0')),
                    QStringLiteral("Refeição quente %1").arg(i), QString::number(i * 10),
                    QStringLiteral("I")});
    return out;
}

} // namespace fixture
