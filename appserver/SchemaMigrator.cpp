#include "appserver/SchemaMigrator.h"

#include "appserver/ServerDatabase.h"
#include "appserver/SqlValues.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Migration
{
    int version;
    QString name;
    QString path;
};

QList<Migration> migrations()
{
    QList<Migration> list;
    const QDir dir(u":/appserver/sql"_s);
    for (const QString& entry : dir.entryList({u"*.sql"_s}, QDir::Files, QDir::Name)) {
        bool ok = false;
        const int version = entry.section(u'_', 0, 0).toInt(&ok);
        if (ok)
            list.append({version, entry, dir.filePath(entry)});
    }
    return list;
}

} // namespace

QStringList SchemaMigrator::statements(const QString& sql)
{
    QStringList result;
    QString current;
    for (const QString& rawLine : sql.split(u'\n')) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u"--"))
            continue;
        current += line;
        if (line.endsWith(u';')) {
            current.chop(1);
            result.append(current);
            current.clear();
        } else {
            current += u' ';
        }
    }
    if (!current.trimmed().isEmpty())
        result.append(current.trimmed());
    return result;
}

int SchemaMigrator::latestVersion()
{
    const QList<Migration> list = migrations();
    return list.isEmpty() ? 0 : list.last().version;
}

void SchemaMigrator::migrate(QSqlDatabase& db, bool ownTransactions)
{
    // DDL is executed as it stands: a prepared statement would reach QPSQL as
    // "PREPARE ... AS CREATE TABLE", which PostgreSQL refuses.
    QSqlQuery q(db);
    if (!db.tables().contains(u"VERSAOESQUEMA"_s, Qt::CaseInsensitive)) {
        if (!q.exec(u"CREATE TABLE VERSAOESQUEMA (NRVERSAO INTEGER NOT NULL PRIMARY KEY, "
                    "NMARQUIVO VARCHAR(80) NOT NULL, DTHRAPLICACAO TIMESTAMP NOT NULL)"_s))
            throwDatabaseError(q.lastError(),
                               u"Não foi possível criar a tabela de versões do esquema."_s);
    }
    QSet<int> applied;
    if (!q.exec(u"SELECT NRVERSAO FROM VERSAOESQUEMA"_s))
        throwDatabaseError(q.lastError(), u"Não foi possível ler as versões do esquema."_s);
    while (q.next())
        applied.insert(q.value(0).toInt());
    q.finish();

    for (const Migration& m : migrations()) {
        if (applied.contains(m.version))
            continue;
        QFile file(m.path);
        if (!file.open(QIODevice::ReadOnly))
            throwDatabaseError(QSqlError(), u"Arquivo de esquema ilegível: %1."_s.arg(m.name));
        const QStringList list = statements(QString::fromUtf8(file.readAll()));
        if (ownTransactions && !db.transaction())
            throwDatabaseError(db.lastError(),
                               u"Não foi possível iniciar a migração %1."_s.arg(m.name));
        try {
            for (const QString& statement : list) {
                QSqlQuery s(db);
                if (!s.exec(statement))
                    throwDatabaseError(s.lastError(), u"Falha ao aplicar %1."_s.arg(m.name));
            }
            QSqlQuery record(db);
            prepareOrThrow(
                record,
                u"INSERT INTO VERSAOESQUEMA (NRVERSAO, NMARQUIVO, DTHRAPLICACAO) VALUES (?, ?, ?)"_s);
            record.addBindValue(m.version);
            record.addBindValue(m.name);
            record.addBindValue(SqlValues::dateTimeText(QDateTime::currentDateTime()));
            execOrThrow(record, u"Falha ao registrar %1."_s.arg(m.name));
            if (ownTransactions && !db.commit())
                throwDatabaseError(db.lastError(), u"Falha ao concluir %1."_s.arg(m.name));
        } catch (...) {
            if (ownTransactions)
                db.rollback();
            throw;
        }
    }
}
