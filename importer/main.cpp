// kiv33000-importar: a caterer's own data into the application server's database, all or
// nothing, and its tables out again.
//
//   kiv33000-importar --banco FILE|URL [--simular] [--substituir TABELA] [--tipo TIPO] FILE...
//   kiv33000-importar --banco FILE|URL --exportar TABELA FILE.csv|FILE.xlsx
//   kiv33000-importar --ajuda | --versao

#include "appserver/DatabaseLocation.h"
#include "appserver/ServerDatabase.h"
#include "base/ConsoleLine.h"
#include "base/HostError.h"
#include "importer/ImportOptions.h"
#include "importer/ImportProgress.h"
#include "importer/ImportRun.h"
#include "importer/TableExport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

int exportTable(const ImportOptions& options)
{
    const DatabaseLocation location = DatabaseLocation::parse(options.database);
    if (!location.isPostgres() && !QFileInfo(options.database).isFile())
        throw HostError(u"O banco %1 não existe."_s.arg(options.database));
    QSqlDatabase db = ServerDatabase::connection(options.database);
    const qint64 rows = TableExport::write(db, options.exportTable, options.exportFile);
    say(stdout,
        u"%1: %2 linha(s) de %3."_s.arg(options.exportFile).arg(rows).arg(options.exportTable));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"kiv33000-importar"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(KIV_VERSION));

    ImportOptions options;
    QString error;
    if (!ImportOptions::parse(app.arguments().mid(1), options, error)) {
        say(stderr, u"kiv33000-importar: %1\n"_s.arg(error) + ImportOptions::usage());
        return 2;
    }
    if (options.help) {
        say(stdout, ImportOptions::usage());
        return 0;
    }
    if (options.version) {
        say(stdout, u"kiv33000-importar "_s + QCoreApplication::applicationVersion());
        return 0;
    }
    int status = 1;
    try {
        if (!options.exportTable.isEmpty()) {
            status = exportTable(options);
        } else {
            ImportProgress progress(stderr);
            ImportRun run(options, progress, stdout, stderr);
            status = run.run();
        }
    } catch (const HostError& e) {
        say(stderr, u"kiv33000-importar: %1"_s.arg(e.message()));
        status = 1;
    }
    ServerDatabase::closeConnection(options.database);
    return status;
}
