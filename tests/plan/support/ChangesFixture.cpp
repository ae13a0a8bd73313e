/*
 * Turns short leg strings into plan datasets for the changes tests, and turns the finished report
 * back into text. The plan builder makes one record per leg string, the baseline builder packs
 * such a plan as the earlier side of a comparison, and the report reader picks its cells by field
 * name. No state is kept between calls, so two plans in one test are independent.
 */
#include "ChangesFixture.h"

using namespace Qt::Literals::StringLiterals;

namespace changesfixture {

std::unique_ptr<ClientDataset> plan(const QStringList& legs)
{
    auto data = std::make_unique<ClientDataset>();
    QList<FieldDef> defs = {{u"SGCLASERV0001"_s, FieldType::String, 20},
                            {u"CDSERV0001"_s, FieldType::String},
                            {u"DSSERV0001"_s, FieldType::String},
                            {u"QTPAXSERV0001"_s, FieldType::String},
                            {u"IDCICLO0001"_s, FieldType::String}};
    for (const char16_t* name : {u"INDPERIODO", u"DSPERIODO", u"CDCIA", u"SGCIA", u"NRVOO",
                                 u"CDTRECHO", u"SGTRECHO", u"CDFILIAL"})
        defs.append({QString::fromUtf16(name), FieldType::String, 20});
    defs.append({u"DTREF"_s, FieldType::Date});
    data->setFieldDefs(defs);
    data->createDataSet();
    for (const QString& leg : legs) {
        const QStringList head = leg.section(u':', 0, 0).split(u'/');
        QStringList codes, descriptions, quantities;
        // The three lists grow in step, so that entry n of each cell belongs to the same service.
        // "3/G3/1234/T1: A1=2; B2=5" gives the codes "A1\r\nB2" and the quantities "2\r\n5". A leg
        // without a colon still gets its record, with these cells empty.
        for (const QString& s : leg.section(u':', 1).split(u';', Qt::SkipEmptyParts)) {
            codes << s.section(u'=', 0, 0).trimmed();
            descriptions << u"Serviço "_s + codes.last();
            quantities << s.section(u'=', 1).trimmed();
        }
        data->append();
        data->setValue(u"SGCLASERV0001"_s, u"Y"_s);
        data->setValue(u"CDSERV0001"_s, codes.join(u"\r\n"_s));
        data->setValue(u"DSSERV0001"_s, descriptions.join(u"\r\n"_s));
        data->setValue(u"QTPAXSERV0001"_s, quantities.join(u"\r\n"_s));
        data->setValue(u"INDPERIODO"_s, head.value(0));
        data->setValue(u"DSPERIODO"_s, u"Dia "_s + head.value(0));
        data->setValue(u"CDCIA"_s, head.value(1));
        data->setValue(u"SGCIA"_s, head.value(1));
        data->setValue(u"NRVOO"_s, head.value(2));
        data->setValue(u"CDTRECHO"_s, head.value(3));
        data->setValue(u"SGTRECHO"_s, u"GRU"_s);
        data->setValue(u"CDFILIAL"_s, u"0001"_s);
        data->setValue(u"DTREF"_s, QDate(2026, 12, 18));
        data->post();
    }
    return data;
}

PlanBaseline earlier(const QStringList& legs)
{
    PlanBaseline b;
    b.kind = PlanBaseline::Kind::Plan;
    b.origin = u"plano de teste"_s;
    b.rows = plan(legs)->toPacket();
    return b;
}

QStringList lines(const ClientDataset& report)
{
    QStringList out;
    for (int row = 0; row < report.recordCount(); ++row) {
        QStringList cells;
        for (const char16_t* name :
             {u"DSALTERACAO", u"NRVOO", u"CDSERV", u"QTANTERIOR", u"QTATUAL", u"QTDIFERENCA"})
            cells << report.valueAt(row, report.fieldIndex(QString::fromUtf16(name))).toString();
        // Only the ends are trimmed: an empty cell in the middle leaves two spaces in a row, and
        // expected texts must contain them.
        out << cells.join(u' ').trimmed();
    }
    return out;
}

} // namespace changesfixture
