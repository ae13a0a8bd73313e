#include "plan/LegRowWriter.h"

#include "host/Consiste.h"
#include "host/DayCount.h"
#include "host/HostError.h"
#include "plan/PlanoAbastView.h"
#include "plan/WorkReport.h"
#include "server/TNetConnection.h"

#include <QLocale>
#include <exception>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString CRLF = u"\r\n"_s;

} // namespace

LegRowWriter::LegRowWriter(PlanoAbastView& view, TNetConnection& netPlanoAbast, WorkReport& report,
                           const ClientDataset& cdsVooTrecho)
    : cdsRelPlanoVoo(u"cdsRelPlanoVoo"_s), m_view(view), m_net(netPlanoAbast), m_report(report),
      m_cdsVooTrecho(cdsVooTrecho)
{
    cdsRelPlanoVoo.setFieldDefs({
        {u"SGCIA"_s, FieldType::String, 5},      {u"NMCIA"_s, FieldType::String, 50},
        {u"HRDECOLVOO"_s, FieldType::String, 4}, {u"HRPOUSOVOO"_s, FieldType::String, 4},
        {u"DTHRPLAREL"_s, FieldType::DateTime},  {u"CDSERVICORELP"_s, FieldType::String, 10},
        {u"DSSERVICO"_s, FieldType::String, 50}, {u"CDCLASSEREL"_s, FieldType::String, 4},
        {u"CDCICLOREL"_s, FieldType::String, 4}, {u"QTSESBYREL"_s, FieldType::Float},
        {u"QTSERVFIXREL"_s, FieldType::Float},   {u"QTATUAPROREL"_s, FieldType::Float},
        {u"QTSERFATREL"_s, FieldType::Float},    {u"QTTOTPAX"_s, FieldType::Float},
        {u"SGEQUIP"_s, FieldType::String, 10},   {u"SGBASE"_s, FieldType::String, 5},
        {u"IDCICLO"_s, FieldType::String, 10},   {u"IDCLASSE"_s, FieldType::String, 1},
        {u"CDEQUIP"_s, FieldType::String, 4},    {u"CDCIARELP"_s, FieldType::String, 5},
        {u"NRVOOREL"_s, FieldType::String, 6},   {u"CDTRECHOREL"_s, FieldType::String, 5},
    });
}

QDate LegRowWriter::dataDoDia(const QDate& reference, const QString& stIndPeriodo)
{
    if (stIndPeriodo == u"1"_s)
        return reference;
    const int w = stIndPeriodo.toInt() - 1;      // 1 Sunday .. 7 Saturday
    const int r = reference.dayOfWeek() % 7 + 1; // Qt counts 1 Monday .. 7 Sunday
    int k = w - r;
    if (k < 0)
        k += 7;
    return reference.addDays(k);
}

QString LegRowWriter::textoQuantidade(double value)
{
    // Shortest form with up to 15 significant digits; the separator is the system's.
    QString text = QString::number(value, 'g', 15);
    const QString point = QLocale().decimalPoint();
    if (point != u"."_s)
        text.replace(QLatin1Char('.'), point);
    return text;
}

QString LegRowWriter::mensagemErroBanco(const DBEngineError& error)
{
    // From the second entry on: whole messages while they hold no line feed, then the first
    // line of the first one that does, and no further.
    QString message;
    const QList<DBErrorEntry>& entries = error.entries();
    for (qsizetype i = 1; i < entries.size(); ++i) {
        const QString& text = entries.at(i).message;
        const qsizetype lf = text.indexOf(QLatin1Char('\n'));
        if (lf < 0) {
            message += QLatin1Char(' ') + text;
        } else {
            message += QLatin1Char(' ') + text.left(lf);
            break;
        }
    }
    return message;
}

void LegRowWriter::gather(const QString& column, const QString& value)
{
    ClientDataset& rel = m_report.cdsTrabRelatorio;
    if (rel.isNull(column))
        rel.setValue(column, value);
    else
        rel.setValue(column, rel.asString(column) + CRLF + value);
}

void LegRowWriter::GravaRel(const QString& stDsPeriodo, const QString& stIndPeriodo)
{
    // 1. The row's date
    const QDate reference = m_view.depDataRefDate();
    double d = DayCount::fromDate(dataDoDia(reference, stIndPeriodo));

    // 2. Protected region: the scratch rows are dropped however the call ends.
    std::exception_ptr failure;
    try {
        // 3. Prepare
        try {
            QVariant dtTrab = m_report.dtTrab;
            QVariant stCodTrab = m_report.stCodTrab;
            QVariant dia = d;
            const QVariant reply = m_net.AppServer().call(
                u"SetaSTP"_s,
                {m_view.medCdFilialText(), byRef(dtTrab), m_cdsVooTrecho.asString(u"CDCIA"_s),
                 m_cdsVooTrecho.asString(u"NRVOO"_s), m_cdsVooTrecho.asString(u"CDTRECHO"_s),
                 byRef(dia), byRef(stCodTrab)});
            m_report.keepWorkKey(dtTrab, stCodTrab);
            d = DayCount::fromVariant(dia);
            CheckResultServ(reply, true, 0);
        } catch (const DBEngineError& error) {
            m_view.repaint();
            throw DBEngineError(mensagemErroBanco(error), error.entries());
        }

        // 4. Fetch
        QVariant dtTrab = m_report.dtTrab;
        QVariant stCodTrab = m_report.stCodTrab;
        const QVariant reply = m_net.AppServer().call(
            u"GetRelPlanoVoo"_s,
            {byRef(dtTrab), byRef(stCodTrab), QString::number(m_view.tag(Chb::chbrefeicao)),
             QString::number(m_view.tag(Chb::chbhanding)),
             QString::number(m_view.tag(Chb::chbmiscelanea)),
             QString::number(m_view.tag(Chb::chbManuseio)), m_view.medCdFilialText()});
        m_report.keepWorkKey(dtTrab, stCodTrab);
        cdsRelPlanoVoo.setData(CheckResultServ(reply, true, 0));
        cdsRelPlanoVoo.first();

        // 5. Fold the plan rows
        writePlanRows(stDsPeriodo, stIndPeriodo, d);
    } catch (...) {
        failure = std::current_exception();
    }

    // 6. Clean-up; its own failure is the one that reaches the caller.
    QVariant dtTrab = m_report.dtTrab;
    QVariant stCodTrab = m_report.stCodTrab;
    const QVariant reply = m_net.AppServer().call(
        u"DelReg"_s, {byRef(dtTrab), byRef(stCodTrab), m_view.medCdFilialText()});
    m_report.keepWorkKey(dtTrab, stCodTrab);
    CheckResultServ(reply, true, 0);
    if (failure)
        std::rethrow_exception(failure);
}

void LegRowWriter::writePlanRows(const QString& stDsPeriodo, const QString& stIndPeriodo, double d)
{
    ClientDataset& rel = m_report.cdsTrabRelatorio;
    ClientDataset& plan = cdsRelPlanoVoo;
    ClientDataset& classes = m_report.cdsCountClasse;
    try {
        while (!plan.eof()) {
            // 5.1 The report row of the key, or a new one before the row saved last
            const QString cdCia = plan.asString(u"CDCIARELP"_s);
            const QString nrVoo = plan.asString(u"NRVOOREL"_s);
            const QString cdTrecho = plan.asString(u"CDTRECHOREL"_s);
            if (rel.locate({u"INDPERIODO"_s, u"CDCIA"_s, u"NRVOO"_s, u"CDTRECHO"_s},
                           {stIndPeriodo, cdCia, nrVoo, cdTrecho}, true))
                rel.edit();
            else
                rel.insert();

            // 5.2 Fixed columns: the last plan row of the key has the final word.
            rel.setValue(u"INDPERIODO"_s, stIndPeriodo);
            rel.setValue(u"CDCIA"_s, cdCia);
            rel.setValue(u"NRVOO"_s, nrVoo);
            rel.setValue(u"CDTRECHO"_s, cdTrecho);
            rel.setValue(u"CDPERIODO"_s, m_cdsVooTrecho.asString(u"PERIODICIDADE"_s));
            rel.setValue(u"DSPERIODO"_s, stDsPeriodo);
            rel.setValue(u"DTREF"_s, m_view.depDataRefDate());
            rel.setValue(u"DTPREV"_s, DayCount::toDate(d));
            rel.setValue(u"SGCIA"_s, plan.asString(u"SGCIA"_s));
            rel.setValue(u"NMCIA"_s, plan.asString(u"NMCIA"_s));
            rel.setValue(u"HRPOUSOVOO"_s, plan.asString(u"HRPOUSOVOO"_s));
            rel.setValue(u"HRDECOLVOO"_s, plan.asString(u"HRDECOLVOO"_s));
            rel.setValue(u"SGEQUIP"_s, plan.asString(u"SGEQUIP"_s));
            rel.setValue(u"QTTOTPAX"_s, plan.value(u"QTTOTPAX"_s));
            rel.setValue(u"SGTRECHO"_s, plan.asString(u"SGBASE"_s));
            rel.setValue(u"CDFILIAL"_s, m_view.medCdFilialText());

            // 5.3 The class list, reloaded for every plan row; the stored abbreviations
            m_report.CarregaClasses();
            classes.first();
            while (!classes.eof()) {
                rel.setValue(WorkReport::sgClaServ(classes.asString(u"CDCLASSE"_s)),
                             classes.value(u"SGCLASSE"_s));
                classes.next();
            }

            // 5.4 Group code: class kind "4" goes into the group "0000".
            const QString g = plan.asString(u"IDCLASSE"_s) == u"4"_s
                                  ? u"0000"_s
                                  : plan.asString(u"CDCLASSEREL"_s);

            // 5.5 Progress label
            m_view.setLblVooText(plan.asString(u"SGCIA"_s) + nrVoo + u" - "_s +
                                 plan.asString(u"CDSERVICORELP"_s));
            m_view.repaint();

            // 5.6 One line per service in each of the group's four columns
            gather(WorkReport::cdServ(g), plan.asString(u"CDSERVICORELP"_s));
            gather(WorkReport::dsServ(g), plan.asString(u"DSSERVICO"_s).left(25));
            gather(WorkReport::qtPaxServ(g), textoQuantidade(plan.asFloat(u"QTATUAPROREL"_s)));
            gather(WorkReport::idCiclo(g), plan.asString(u"IDCICLO"_s));

            // 5.7, 5.8
            rel.post();
            plan.next();
        }
    } catch (...) {
        // The open row is dropped: the table stays as it was before this plan row.
        if (rel.state() == ClientDataset::State::Edit ||
            rel.state() == ClientDataset::State::Insert)
            rel.cancel();
        throw;
    }
}
