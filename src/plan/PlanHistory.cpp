#include "plan/PlanHistory.h"

#include "base/HostError.h"
#include "dataset/ClientDataset.h"
#include "plan/DeflateBuffer.h"
#include "plan/PlanView.h"

#include <QAtomicInteger>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <algorithm>
#include <array>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The rows travel as one compressed blob: the work report's columns depend on the classes
// the server knows, so a table of fixed columns could not hold them.
constexpr quint32 rowsFormat = 1;

QByteArray packRows(const DataPacket& packet)
{
    // Compressed as written: a large plan's packed rows would otherwise stand whole beside it.
    DeflateBuffer bytes;
    QDataStream out(&bytes);
    out.setVersion(QDataStream::Qt_6_0);
    out << rowsFormat << qint32(packet.fields.size());
    for (const FieldDef& f : packet.fields)
        out << f.name << qint32(f.type) << qint32(f.size) << f.required;
    out << qint32(packet.rows.size());
    for (const QVariantList& row : packet.rows)
        out << row;
    return bytes.finish();
}

DataPacket unpackRows(const QByteArray& blob, const QString& file)
{
    const QByteArray bytes = qUncompress(blob);
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 format = 0;
    qint32 fieldCount = 0;
    in >> format >> fieldCount;
    DataPacket packet;
    if (format == rowsFormat && fieldCount >= 0) {
        for (qint32 i = 0; i < fieldCount && in.status() == QDataStream::Ok; ++i) {
            FieldDef f;
            qint32 type = 0;
            qint32 size = 0;
            in >> f.name >> type >> size >> f.required;
            f.type = static_cast<FieldType>(type);
            f.size = size;
            packet.fields << f;
        }
        qint32 rowCount = 0;
        in >> rowCount;
        for (qint32 r = 0; r < rowCount && in.status() == QDataStream::Ok; ++r) {
            QVariantList row;
            in >> row;
            packet.rows << row;
        }
    }
    if (format != rowsFormat || in.status() != QDataStream::Ok)
        throw HostError(u"O histórico de planos '%1' guarda um plano ilegível."_s.arg(
            QDir::toNativeSeparators(file)));
    return packet;
}

QString dayText(const QDate& day)
{
    return day.toString(Qt::ISODate);
}

// Recording times in UTC: their texts then sort as the times do.
QString timeText(const QDateTime& at)
{
    return at.toUTC().toString(Qt::ISODateWithMs);
}

QStringList picked(const PlanView& view, const ClientDataset& cdsCompanhia)
{
    // The companies the plan was asked for: picked and of a type checked, as the request
    // narrows them, so a pick outside the types checked does not make the selection differ.
    const bool nacional = view.checked(Chb::chbnacional);
    const bool internacional = view.checked(Chb::chbinternacional);
    const int check = cdsCompanhia.fieldIndex(u"IDCHECK"_s);
    const int type = cdsCompanhia.fieldIndex(u"IDNACCIA"_s);
    const int code = cdsCompanhia.fieldIndex(u"CDCIA"_s);
    QStringList out;
    if (check < 0 || type < 0 || code < 0 || !cdsCompanhia.isActive())
        return out;
    for (int row = 0, n = cdsCompanhia.recordCount(); row < n; ++row) {
        if (cdsCompanhia.valueAt(row, check).toString() != u"S"_s)
            continue;
        const QString t = cdsCompanhia.valueAt(row, type).toString();
        if ((t == u"1"_s && nacional) || (t == u"2"_s && internacional))
            out << cdsCompanhia.valueAt(row, code).toString().trimmed().toUpper();
    }
    out.sort();
    out.removeDuplicates();
    return out;
}

template <size_t N>
QString checkedNames(const PlanView& view,
                     const std::array<std::pair<Chb, const char16_t*>, N>& boxes)
{
    QStringList out;
    for (const auto& [box, name] : boxes)
        if (view.checked(box))
            out << QString::fromUtf16(name);
    return out.join(u',');
}

QList<std::pair<QString, QString>> parts(const QString& criteria)
{
    QList<std::pair<QString, QString>> out;
    for (const QString& part : criteria.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(u'=');
        out.append({part.left(eq), eq < 0 ? QString() : part.mid(eq + 1)});
    }
    return out;
}

QAtomicInteger<int> connectionCount;

} // namespace

PlanHistory::PlanHistory(const QString& file, int keep)
    : m_file(file), m_connection(u"kiv-historico-planos-%1"_s.arg(++connectionCount)),
      m_keep(std::max(1, keep))
{
    const QString shown = QDir::toNativeSeparators(file);
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        throw HostError(
            u"Não foi possível criar a pasta do histórico de planos '%1'."_s.arg(shown));
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connection);
    db.setDatabaseName(file);
    // A desktop and a scheduled run may write the same file: one waits for the other.
    db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=10000"_s);
    QString failure;
    if (!db.open()) {
        failure = db.lastError().text();
    } else {
        QSqlQuery q(db);
        if (!q.exec(u"CREATE TABLE IF NOT EXISTS PLANO ("
                    "ID INTEGER PRIMARY KEY AUTOINCREMENT, CDFILIAL TEXT NOT NULL, "
                    "DTREF TEXT NOT NULL, CRITERIOS TEXT NOT NULL, DTGRAVACAO TEXT NOT NULL, "
                    "LINHAS BLOB NOT NULL)"_s) ||
            !q.exec(
                u"CREATE INDEX IF NOT EXISTS PLANO_FILIAL_DATA ON PLANO (CDFILIAL, DTREF, ID)"_s))
            failure = q.lastError().text();
    }
    if (!failure.isEmpty()) {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        throw HostError(
            u"Não foi possível abrir o histórico de planos '%1': %2"_s.arg(shown, failure));
    }
}

PlanHistory::~PlanHistory()
{
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

QString PlanHistory::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString PlanHistory::fileIn(const QString& folder)
{
    return QDir(folder.isEmpty() ? defaultFolder() : folder).filePath(u"historico-planos.sqlite"_s);
}

QString PlanHistory::criteriaText(const PlanView& view, const ClientDataset& cdsCompanhia)
{
    static const std::array<std::pair<Chb, const char16_t*>, 2> types{
        {{Chb::chbnacional, u"nacional"}, {Chb::chbinternacional, u"internacional"}}};
    static const std::array<std::pair<Chb, const char16_t*>, 2> profiles{
        {{Chb::chbregular, u"regular"}, {Chb::chbextras, u"extras"}}};
    static const std::array<std::pair<Chb, const char16_t*>, 4> services{
        {{Chb::chbrefeicao, u"refeicao"},
         {Chb::chbmiscelanea, u"miscelanea"},
         {Chb::chbhanding, u"handling"},
         {Chb::chbManuseio, u"manuseio"}}};
    static const std::array<std::pair<Chb, const char16_t*>, 7> weekdays{{{Chb::chbdom, u"dom"},
                                                                          {Chb::chbseg, u"seg"},
                                                                          {Chb::chbter, u"ter"},
                                                                          {Chb::chbqua, u"qua"},
                                                                          {Chb::chbqui, u"qui"},
                                                                          {Chb::chbsex, u"sex"},
                                                                          {Chb::chbsab, u"sab"}}};
    // The periodicity as the run reads it: "Todas" first, then "Diária", else the weekdays.
    const QString period = view.checked(Chb::chbtodas)    ? u"todas"_s
                           : view.checked(Chb::chbdiaria) ? u"diaria"_s
                                                          : checkedNames(view, weekdays);
    return u"companhias=%1;tipos=%2;perfil=%3;servicos=%4;periodicidade=%5"_s.arg(
        picked(view, cdsCompanhia).join(u','), checkedNames(view, types),
        checkedNames(view, profiles), checkedNames(view, services), period);
}

QStringList PlanHistory::differingParts(const QString& a, const QString& b)
{
    // In the order the parts have in the texts.
    const QList<std::pair<QString, QString>> pa = parts(a);
    const QList<std::pair<QString, QString>> pb = parts(b);
    const auto valueIn = [](const QList<std::pair<QString, QString>>& list, const QString& key) {
        for (const auto& [k, v] : list)
            if (k == key)
                return std::optional<QString>(v);
        return std::optional<QString>();
    };
    QStringList out;
    for (const auto& [key, value] : pa)
        if (valueIn(pb, key) != value)
            out << key;
    for (const auto& [key, value] : pb)
        if (!valueIn(pa, key))
            out << key;
    return out;
}

qint64 PlanHistory::record(const QString& branch, const QDate& referenceDate,
                           const QString& criteria, const DataPacket& rows,
                           const QDateTime& recordedAt)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    const auto fail = [&](const QSqlError& error) {
        db.rollback();
        throw HostError(u"O plano não foi gravado no histórico de planos '%1': %2"_s.arg(
            QDir::toNativeSeparators(m_file), error.text()));
    };
    if (!db.transaction())
        fail(db.lastError());
    QSqlQuery q(db);
    q.prepare(u"INSERT INTO PLANO (CDFILIAL, DTREF, CRITERIOS, DTGRAVACAO, LINHAS) "
              "VALUES (?, ?, ?, ?, ?)"_s);
    q.addBindValue(branch);
    q.addBindValue(dayText(referenceDate));
    q.addBindValue(criteria);
    q.addBindValue(timeText(recordedAt));
    q.addBindValue(packRows(rows));
    if (!q.exec())
        fail(q.lastError());
    const qint64 id = q.lastInsertId().toLongLong();

    QSqlQuery prune(db);
    prune.prepare(u"DELETE FROM PLANO WHERE CDFILIAL = ? AND DTREF = ? AND ID NOT IN "
                  "(SELECT ID FROM PLANO WHERE CDFILIAL = ? AND DTREF = ? ORDER BY ID DESC "
                  "LIMIT ?)"_s);
    for (const QVariant& v : {QVariant(branch), QVariant(dayText(referenceDate)), QVariant(branch),
                              QVariant(dayText(referenceDate)), QVariant(m_keep)})
        prune.addBindValue(v);
    if (!prune.exec())
        fail(prune.lastError());
    QSqlQuery old(db);
    old.prepare(u"DELETE FROM PLANO WHERE DTGRAVACAO < ?"_s);
    old.addBindValue(timeText(recordedAt.addDays(-keepDays)));
    if (!old.exec())
        fail(old.lastError());
    if (!db.commit())
        fail(db.lastError());
    return id;
}

std::optional<RecordedPlan> PlanHistory::latest(const QString& branch, const QDate& referenceDate,
                                                const std::optional<QString>& criteria,
                                                qint64 except) const
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(u"SELECT ID, CRITERIOS, DTGRAVACAO, LINHAS FROM PLANO WHERE CDFILIAL = ? AND "
              "DTREF = ? AND ID <> ?%1 ORDER BY ID DESC LIMIT 1"_s.arg(
                  criteria ? u" AND CRITERIOS = ?"_s : QString()));
    q.addBindValue(branch);
    q.addBindValue(dayText(referenceDate));
    q.addBindValue(except);
    if (criteria)
        q.addBindValue(*criteria);
    if (!q.exec())
        throw HostError(u"Não foi possível ler o histórico de planos '%1': %2"_s.arg(
            QDir::toNativeSeparators(m_file), q.lastError().text()));
    if (!q.next())
        return std::nullopt;
    RecordedPlan plan;
    plan.id = q.value(0).toLongLong();
    plan.branch = branch;
    plan.referenceDate = referenceDate;
    plan.criteria = q.value(1).toString();
    plan.recordedAt = QDateTime::fromString(q.value(2).toString(), Qt::ISODateWithMs).toLocalTime();
    plan.rows = unpackRows(q.value(3).toByteArray(), m_file);
    return plan;
}

int PlanHistory::count(const QString& branch, const QDate& referenceDate) const
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(u"SELECT COUNT(*) FROM PLANO WHERE CDFILIAL = ? AND DTREF = ?"_s);
    q.addBindValue(branch);
    q.addBindValue(dayText(referenceDate));
    return q.exec() && q.next() ? q.value(0).toInt() : 0;
}

int PlanHistory::count() const
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    return q.exec(u"SELECT COUNT(*) FROM PLANO"_s) && q.next() ? q.value(0).toInt() : 0;
}
