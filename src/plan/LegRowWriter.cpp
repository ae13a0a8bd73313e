#include "plan/LegRowWriter.h"

#include "base/DayCount.h"
#include "base/HostError.h"
#include "dataset/FieldValue.h"
#include "host/Consiste.h"
#include "plan/PlanView.h"
#include "plan/ReportColumns.h"
#include "plan/WorkReport.h"
#include "rpc/TNetConnection.h"

#include <QLocale>
#include <QStringList>
#include <exception>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString CRLF = u"\r\n"_s;

} // namespace

LegRowWriter::LegRowWriter(PlanView& view, TNetConnection& netPlanoAbast, WorkReport& report,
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
    // The plan rows keep these persistent fields, so their positions never change.
    const auto at = [this](const char16_t* name) {
        return cdsRelPlanoVoo.fieldIndex(QString::fromUtf16(name));
    };
    m_planFields = {
        at(u"CDCIARELP"),     at(u"NRVOOREL"),   at(u"CDTRECHOREL"),  at(u"SGCIA"),
        at(u"NMCIA"),         at(u"HRPOUSOVOO"), at(u"HRDECOLVOO"),   at(u"SGEQUIP"),
        at(u"QTTOTPAX"),      at(u"SGBASE"),     at(u"IDCLASSE"),     at(u"CDCLASSEREL"),
        at(u"CDSERVICORELP"), at(u"DSSERVICO"),  at(u"QTATUAPROREL"), at(u"IDCICLO")};
}

QDate LegRowWriter::dayDate(const QDate& reference, const QString& stIndPeriodo)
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

QString LegRowWriter::quantityText(double value)
{
    return quantityText(value, QLocale().decimalPoint());
}

QString LegRowWriter::quantityText(double value, const QString& decimalPoint)
{
    return FieldValue::generalText(value, decimalPoint);
}

QString LegRowWriter::databaseErrorMessage(const DBEngineError& error)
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

LegDayCalls LegRowWriter::cycleCalls(const QString& stIndPeriodo) const
{
    // The values GravaRel reads, in the forms its calls send them.
    const QString branch = m_view.medCdFilialText();
    const QVariant dtTrab = m_report.dtTrab;
    const QVariant stCodTrab = m_report.stCodTrab;
    const double d = DayCount::fromDate(dayDate(m_view.depDataRefDate(), stIndPeriodo));
    LegDayCalls calls;
    calls.seta = {u"SetaSTP"_s,
                  {branch, dtTrab, m_cdsVooTrecho.asString(u"CDCIA"_s),
                   m_cdsVooTrecho.asString(u"NRVOO"_s), m_cdsVooTrecho.asString(u"CDTRECHO"_s),
                   QVariant(d), stCodTrab},
                  {2, 6, 7}};
    calls.rel = {u"GetRelPlanoVoo"_s,
                 {dtTrab, stCodTrab, QString::number(m_view.tag(Chb::chbrefeicao)),
                  QString::number(m_view.tag(Chb::chbhanding)),
                  QString::number(m_view.tag(Chb::chbmiscelanea)),
                  QString::number(m_view.tag(Chb::chbManuseio)), branch},
                 {1, 2}};
    for (const CallArg& arg : m_report.classListArguments())
        calls.classes.append(arg.value());
    calls.del = {u"DelReg"_s, {dtTrab, stCodTrab, branch}, {1, 2}};
    return calls;
}

void LegRowWriter::GravaRel(const QString& stDsPeriodo, const QString& stIndPeriodo)
{
    // What the screen holds cannot change during the call (it dispatches no events): the
    // reference date, the branch code and the service flags are read once, here.
    const QDate reference = m_view.depDataRefDate();
    const QString branch = m_view.medCdFilialText();
    const QStringList flags{QString::number(m_view.tag(Chb::chbrefeicao)),
                            QString::number(m_view.tag(Chb::chbhanding)),
                            QString::number(m_view.tag(Chb::chbmiscelanea)),
                            QString::number(m_view.tag(Chb::chbManuseio))};
    double d = DayCount::fromDate(dayDate(reference, stIndPeriodo));

    // The scratch rows are dropped however the call ends.
    std::exception_ptr failure;
    try {
        // The server prepares the leg's plan rows for the row's date.
        try {
            QVariant dtTrab = m_report.dtTrab;
            QVariant stCodTrab = m_report.stCodTrab;
            QVariant dia = d;
            const QVariant reply = m_net.AppServer().call(
                u"SetaSTP"_s,
                {branch, byRef(dtTrab), m_cdsVooTrecho.asString(u"CDCIA"_s),
                 m_cdsVooTrecho.asString(u"NRVOO"_s), m_cdsVooTrecho.asString(u"CDTRECHO"_s),
                 byRef(dia), byRef(stCodTrab)});
            m_report.keepWorkKey(dtTrab, stCodTrab);
            d = DayCount::fromVariant(dia);
            CheckResultServ(reply, true, 0);
        } catch (const DBEngineError& error) {
            m_view.repaint();
            throw DBEngineError(databaseErrorMessage(error), error.entries());
        }

        // The prepared plan rows, one per service.
        QVariant dtTrab = m_report.dtTrab;
        QVariant stCodTrab = m_report.stCodTrab;
        const QVariant reply = m_net.AppServer().call(
            u"GetRelPlanoVoo"_s, {byRef(dtTrab), byRef(stCodTrab), flags.at(0), flags.at(1),
                                  flags.at(2), flags.at(3), branch});
        m_report.keepWorkKey(dtTrab, stCodTrab);
        cdsRelPlanoVoo.setData(CheckResultServ(reply, true, 0));
        cdsRelPlanoVoo.first();

        writePlanRows({stDsPeriodo, stIndPeriodo, reference, branch, d});
    } catch (...) {
        failure = std::current_exception();
    }

    // The clean-up's own failure is the one that reaches the caller.
    QVariant dtTrab = m_report.dtTrab;
    QVariant stCodTrab = m_report.stCodTrab;
    const QVariant reply =
        m_net.AppServer().call(u"DelReg"_s, {byRef(dtTrab), byRef(stCodTrab), branch});
    m_report.keepWorkKey(dtTrab, stCodTrab);
    CheckResultServ(reply, true, 0);
    if (failure)
        std::rethrow_exception(failure);
}

void LegRowWriter::writePlanRows(const RowDay& day)
{
    const QString& stIndPeriodo = day.stIndPeriodo;
    ClientDataset& rel = m_report.cdsTrabRelatorio;
    ClientDataset& plan = cdsRelPlanoVoo;
    ReportColumns& columns = m_report.columns;
    const PlanFields& p = m_planFields;
    const QStringList key{u"INDPERIODO"_s, u"CDCIA"_s, u"NRVOO"_s, u"CDTRECHO"_s};
    const QString periodicidade = m_cdsVooTrecho.asString(u"PERIODICIDADE"_s);
    const QVariant dtPrev = DayCount::toDate(day.d);
    const QVariant dtRef = day.reference;
    const QString decimalPoint = QLocale().decimalPoint();

    // A plan row that reopens its report row mostly carries the values already written:
    // those are left as they stand, which spares the conversion of an equal value.
    const auto write = [&rel](int column, const QVariant& value) {
        if (rel.value(column) != value)
            rel.setValue(column, value);
    };
    // The leg's texts (company, flight, times, equipment, base) repeat over thousands of
    // rows: each row keeps the one copy held here instead of its own, cut as the column
    // keeps it.
    const auto shared = [this, &rel](int column, const QVariant& value) -> QVariant {
        if (value.typeId() != QMetaType::QString)
            return value;
        const int size = rel.fieldDefs().at(column).size;
        const QString text = size > 0 ? value.toString().left(size) : value.toString();
        if (m_sharedTexts.size() > maxSharedTexts)
            m_sharedTexts.clear();
        return *m_sharedTexts.insert(text);
    };
    // Gathering a value into a column: its text, CR LF, then the value; the value alone
    // while the column has none.
    // The text is made at its exact size: a plan keeps every row's lines until it is printed,
    // and the spare room of a grown string would double what they take.
    const auto gather = [&rel](int column, const QString& value) {
        const QVariant current = rel.value(column);
        if (current.isNull()) {
            rel.setValue(column, value);
            return;
        }
        const QString text = current.toString();
        QString joined;
        joined.reserve(text.size() + CRLF.size() + value.size());
        joined.append(text).append(CRLF).append(value);
        rel.setValue(column, joined);
    };

    // The class list is asked for once per plan row. The calls of the leg go out together
    // (on the network, in one message) and their replies are read one per row, so a refused
    // reply still ends the leg at its row.
    ReplySeries classReplies = m_net.AppServer().callSeries(
        u"GetCountClasse"_s,
        QList<QList<CallArg>>(plan.recordCount(), m_report.classListArguments()));

    try {
        while (!plan.eof()) {
            // The report row of the key, or a new one before the row saved last
            const QString cdCia = plan.value(p.cdCiaRelp).toString();
            const QString nrVoo = plan.value(p.nrVooRel).toString();
            const QString cdTrecho = plan.value(p.cdTrechoRel).toString();
            // The row saved last is the current one; the plan rows of one call mostly share
            // its key, and then it is the row the search would find.
            const ReportColumns::Fixed& f = columns.fixed();
            const auto same = [&rel](int column, const QString& value) {
                return rel.value(column).toString().compare(value, Qt::CaseInsensitive) == 0;
            };
            const bool onKey = rel.currentRow() >= 0 && same(f.indPeriodo, stIndPeriodo) &&
                               same(f.cdCia, cdCia) && same(f.nrVoo, nrVoo) &&
                               same(f.cdTrecho, cdTrecho);
            if (onKey || rel.locate(key, {stIndPeriodo, cdCia, nrVoo, cdTrecho}, true))
                rel.edit();
            else
                rel.insert();

            // Fixed columns: the last plan row of the key has the final word.
            write(f.indPeriodo, stIndPeriodo);
            write(f.cdCia, shared(f.cdCia, cdCia));
            write(f.nrVoo, shared(f.nrVoo, nrVoo));
            write(f.cdTrecho, shared(f.cdTrecho, cdTrecho));
            write(f.cdPeriodo, shared(f.cdPeriodo, periodicidade));
            write(f.dsPeriodo, day.stDsPeriodo);
            write(f.dtRef, dtRef);
            write(f.dtPrev, dtPrev);
            write(f.sgCia, shared(f.sgCia, plan.value(p.sgCia)));
            write(f.nmCia, shared(f.nmCia, plan.value(p.nmCia)));
            write(f.hrPouso, shared(f.hrPouso, plan.value(p.hrPousoVoo)));
            write(f.hrDecol, shared(f.hrDecol, plan.value(p.hrDecolVoo)));
            write(f.sgEquip, shared(f.sgEquip, plan.value(p.sgEquip)));
            write(f.qtTotPax, plan.value(p.qtTotPax));
            write(f.sgTrecho, shared(f.sgTrecho, plan.value(p.sgBase)));
            write(f.cdFilial, shared(f.cdFilial, day.branch));

            // The class list, reloaded for every plan row; the stored abbreviations
            m_report.loadClasses(classReplies.next());
            ClientDataset& classes = m_report.cdsCountClasse;
            for (const auto& [column, sgClasse] :
                 columns.headings(classes, m_report.classesGeneration()))
                write(column, sgClasse);
            classes.last(); // the class list is left past its end, as after a walk over it
            classes.next();

            // Group code: class kind "4" goes into the group "0000".
            const QString g = plan.value(p.idClasse).toString() == u"4"_s
                                  ? u"0000"_s
                                  : plan.value(p.cdClasseRel).toString();

            // Progress label
            const QString cdServico = plan.value(p.cdServicoRelp).toString();
            m_view.showServiceLine(plan.value(p.sgCia).toString() + nrVoo + u" - "_s + cdServico);

            // One line per service in each of the group's four columns
            const std::array<int, 4>& group = columns.group(g);
            gather(group[0], cdServico);
            gather(group[1], plan.value(p.dsServico).toString().left(25));
            gather(group[2], quantityText(plan.value(p.qtAtuaProRel).toDouble(), decimalPoint));
            gather(group[3], plan.value(p.idCiclo).toString());

            // Save the row; on to the next plan row.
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
