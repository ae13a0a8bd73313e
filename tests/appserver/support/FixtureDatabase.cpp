#include "FixtureDatabase.h"

#include "TestPostgres.h"

#include "appserver/DatabaseLocation.h"
#include "appserver/SchemaMigrator.h"
#include "appserver/ServerDatabase.h"
#include "base/HostError.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <exception>
#include <thread>

using namespace Qt::Literals::StringLiterals;

bool onPostgres()
{
    return qEnvironmentVariable("KIV_TEST_ENGINE") == u"postgresql";
}

bool engineAvailable(QString* why)
{
    return !onPostgres() || TestPostgres::available(why);
}

QString newDatabase(const QTemporaryDir& dir, const QString& stem)
{
    if (onPostgres())
        return TestPostgres::createDatabase(stem);
    return dir.filePath(stem + u".sqlite"_s);
}

void createFixtureDatabase(const QString& file)
{
    ServerDatabase::closeConnection(file);
    if (DatabaseLocation::parse(file).isPostgres())
        execOnFixture(file, u"DROP SCHEMA public CASCADE; CREATE SCHEMA public"_s);
    else
        QFile::remove(file);
    {
        QSqlDatabase db = ServerDatabase::connection(file);
        SchemaMigrator::migrate(db);
        const char* const rows[] = {
            "INSERT INTO FILIAL VALUES ('0001', 'São Paulo - Guarulhos'), ('0002', 'Rio de Janeiro "
            "- Galeão')",
            "INSERT INTO COMPANHIA VALUES ('0101', 'AAA', 'Alfa Linhas', '1'), ('0102', 'BBB', "
            "'Beta Aérea', '1'),"
            " ('0103', 'CCC', 'Gama Regional', '1'), ('0201', 'ZZZ', 'Zeta Airways', '2'), "
            "('0202', 'MMM', 'Mu Air', '2')",
            "INSERT INTO CIAFILIAL VALUES ('0001', '0101'), ('0001', '0102'), ('0001', '0201'), "
            "('0001', '0202'),"
            " ('0002', '0101'), ('0002', '0103')",
            "INSERT INTO EQUIPAMENTO VALUES ('0001', 'A320', 'Corredor único')",
            "INSERT INTO VOO VALUES ('0101', '100', '1', '0800', '0930', '0001'), ('0101', '200', "
            "'2', '1200', '1300', '0001'),"
            " ('0201', '900', '1', '2300', '0700', '0001'), ('0102', '300', '1', '0600', '0700', "
            "'0001'),"
            " ('0103', '500', '1', '1000', '1100', '0001')",
            "INSERT INTO TRECHO VALUES ('0001', '0101', '100', '0001', 'GRU', '1111111', "
            "'2024-01-01', '2024-12-31'),"
            " ('0001', '0101', '100', '0002', 'GRU', '0101010', '2024-01-01', '2024-12-31'),"
            " ('0001', '0101', '200', '0001', 'GRU', '1000001', '2024-01-01', '2024-12-31'),"
            " ('0001', '0201', '900', '0001', 'GRU', '1111111', '2024-01-01', '2024-12-31'),"
            " ('0001', '0102', '300', '0001', 'GRU', '0010000', '2024-03-01', '2024-03-31'),"
            " ('0002', '0101', '100', '0001', 'GIG', '1111111', '2024-01-01', '2024-12-31'),"
            " ('0002', '0103', '500', '0001', 'GIG', '1111111', '2024-01-01', '2024-12-31')",
            "INSERT INTO CLASSE VALUES ('0000', '4', 'Trip.', 'Tripulação'), ('0001', '1', "
            "'Primeira', 'Primeira classe'),"
            " ('0002', '2', 'Executiva', 'Executiva'), ('0003', '3', 'Econômica', 'Econômica')",
            "INSERT INTO SERVICO VALUES ('REF001', 'Almoço quente', '1'),"
            " ('REF002', 'Refeição vegetariana com sobremesa e suco', '1'), ('MIS001', 'Cobertor', "
            "'2'),"
            " ('HAN001', 'Carregamento', '3'), ('MAN001', 'Montagem de bandejas', '5')",
            "INSERT INTO CICLO VALUES ('0001', 'I', 'Ida'), ('0002', 'V', 'Volta')",
            "INSERT INTO TRECHOCLASSE VALUES ('0001', '0101', '100', '0001', '0003', 100),"
            " ('0001', '0101', '100', '0001', '0002', 10), ('0001', '0101', '100', '0001', '0000', "
            "6),"
            " ('0001', '0102', '300', '0001', '0003', 80), ('0002', '0101', '100', '0001', '0003', "
            "50)",
            "INSERT INTO CARGATRECHO VALUES ('0001', '0101', '100', '0001', '0003', 'REF001', "
            "'0001', 2, 1.0),"
            " ('0001', '0101', '100', '0001', '0003', 'MIS001', '0002', 0, 0.5),"
            " ('0001', '0101', '100', '0001', '0002', 'REF002', '0001', 1, 1.0),"
            " ('0001', '0101', '100', '0001', '0003', 'HAN001', '0001', 3, 0),"
            " ('0001', '0101', '100', '0001', '0000', 'REF001', '0001', 0, 1.0),"
            " ('0001', '0101', '100', '0001', '0003', 'MAN001', '0001', 1, 0.1),"
            " ('0001', '0102', '300', '0001', '0003', 'REF001', '0002', 0, 1.0),"
            " ('0002', '0101', '100', '0001', '0003', 'REF001', '0001', 0, 2.0)",
            "INSERT INTO PREVISAOPAX VALUES ('0001', '0101', '100', '0001', '2024-03-06', '0003', "
            "151)",
        };
        for (const char* sql : rows) {
            QSqlQuery q(db);
            if (!q.exec(QString::fromUtf8(sql)))
                throwDatabaseError(q.lastError(), u"fixture"_s);
        }
    }
    ServerDatabase::closeConnection(file);
}

int countRows(const QString& file, const QString& table)
{
    int n = -1;
    {
        QSqlQuery q(ServerDatabase::connection(file));
        if (q.exec(u"SELECT COUNT(*) FROM %1"_s.arg(table)) && q.next())
            n = q.value(0).toInt();
    }
    ServerDatabase::closeConnection(file);
    return n;
}

void execOnFixture(const QString& file, const QString& sql)
{
    {
        QSqlQuery q(ServerDatabase::connection(file));
        if (!q.exec(sql))
            throwDatabaseError(q.lastError(), sql);
    }
    ServerDatabase::closeConnection(file);
}

void execElsewhere(const QString& name, const QString& sql)
{
    std::exception_ptr failure;
    std::thread([&] {
        try {
            execOnFixture(name, sql);
        } catch (...) {
            failure = std::current_exception();
        }
    }).join();
    if (failure)
        std::rethrow_exception(failure);
}
