#include "ImporterRun.h"

#include "ServerProcess.h"
#include "TestLocale.h"
#include "appserver/ServerDatabase.h"
#include "appserver/SqlValues.h"
#include "importer/ImportCatalog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::Literals::StringLiterals;

namespace {

ImporterRun run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LC_ALL"_s, testLocale());
    env.insert(u"LANG"_s, testLocale());
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    ImporterRun result;
    if (!process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished();
        result.err = u"did not end"_s;
        return result;
    }
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace

QString ImporterRun::binary()
{
    return QCoreApplication::applicationDirPath() + u"/kiv33000-importar"_s;
}

ImporterRun ImporterRun::importer(const QStringList& arguments)
{
    return run(binary(), arguments);
}

ImporterRun ImporterRun::server(const QStringList& arguments)
{
    return run(ServerProcess::binary(), arguments);
}

QMap<QString, QStringList> tableRows(const QString& database)
{
    QMap<QString, QStringList> rows;
    {
        QSqlDatabase db = ServerDatabase::connection(database);
        for (const ImportCatalog::Table& t : ImportCatalog::tables()) {
            QSqlQuery q(db);
            if (!q.exec(u"SELECT %1 FROM %2"_s.arg(t.columnNames().join(u", "_s), t.name)))
                continue;
            QStringList& lines = rows[t.name];
            while (q.next()) {
                QStringList cells;
                for (int c = 0; c < t.columns.size(); ++c)
                    cells.append(t.columns[c].kind == ImportCatalog::Kind::Date
                                     ? SqlValues::dateText(SqlValues::toDate(q.value(c)))
                                     : SqlValues::chars(q.value(c)));
                lines.append(cells.join(u'|'));
            }
            lines.sort();
        }
    }
    ServerDatabase::closeConnection(database);
    return rows;
}

QMap<QString, QString> companyCsv()
{
    return {
        {u"FILIAL"_s, u"cdfilial;nmfilial\n0001;São Paulo - Guarulhos\n0002;Rio de Janeiro\n"_s},
        {u"FILIALBASE"_s, u"CDFILIAL;SGBASE\n0001;GRU\n0002;GIG\n"_s},
        {u"COMPANHIA"_s, u"CDCIA;SGCIA;NMCIA;IDNACCIA\n0101;G3;Ipê Linhas Aéreas;1\n"
                         u"0201;TM;Transmeridiana;2\n"_s},
        {u"CIAFILIAL"_s, u"CDFILIAL;CDCIA\n0001;0101\n0001;0201\n0002;0101\n"_s},
        {u"EQUIPAMENTO"_s, u"CDEQUIP;SGEQUIP;DSEQUIP\n0001;320;Airbus A320\n0002;77W;Boeing "
                           u"777-300ER\n"_s},
        {u"CLASSE"_s, u"CDCLASSE;IDCLASSE;SGCLASSE;DSCLASSE\n0000;4;Trip.;Tripulação\n"
                      u"0003;3;Econômica;Classe econômica\n"_s},
        {u"SERVICO"_s, u"CDSERVICO;DSSERVICO;IDTIPSERV\nREF001;Almoço quente;1\n"_s},
        {u"CICLO"_s, u"CDCICLO;IDCICLO;DSCICLO\n0001;I;Ida\n"_s},
        {u"VOO"_s, u"CDCIA;NRVOO;IDTIPVOO;HRDECOLVOO;HRPOUSOVOO;CDEQUIP\n"
                   u"0101;1000;1;0830;0945;0001\n"_s},
        {u"TRECHO"_s, u"CDFILIAL;CDCIA;NRVOO;CDTRECHO;SGBASE;PERIODICIDADE;DTINIVALID;DTFIMVALID\n"
                      u"0001;0101;1000;0001;GRU;1111111;2027-01-01;31/12/2027\n"_s},
        {u"TRECHOCLASSE"_s, u"CDFILIAL;CDCIA;NRVOO;CDTRECHO;CDCLASSE;QTPAXPADRAO\n"
                            u"0001;0101;1000;0001;0003;150\n0001;0101;1000;0001;0000;8\n"_s},
        {u"CARGATRECHO"_s, u"CDFILIAL;CDCIA;NRVOO;CDTRECHO;CDCLASSE;CDSERVICO;CDCICLO;QTSERVFIX;"
                           u"QTSERVPAX\n0001;0101;1000;0001;0003;REF001;0001;1,5;1\n"_s},
        {u"PREVISAOPAX"_s, u"CDFILIAL;CDCIA;NRVOO;CDTRECHO;DTPREV;CDCLASSE;QTPAX\n"
                           u"0001;0101;1000;0001;2027-01-05;0003;140\n"
                           u"0001;0101;1000;0001;2027-01-06;0003;120\n"_s},
    };
}

QStringList writeFiles(const QString& dir, const QMap<QString, QString>& files)
{
    QStringList paths;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        // Named so that the directory's order is not the order of dependencies.
        const int n = 100 - ImportCatalog::order(it.key());
        const QString path = u"%1/%2-%3.csv"_s.arg(dir).arg(n).arg(it.key().toLower());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        f.write(it.value().toUtf8());
        paths.append(path);
    }
    paths.sort();
    return paths;
}
