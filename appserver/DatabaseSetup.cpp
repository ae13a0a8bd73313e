#include "appserver/DatabaseSetup.h"

#include "appserver/DemoDatabase.h"
#include "appserver/PlanScratch.h"
#include "appserver/ReferenceCache.h"
#include "appserver/SchemaMigrator.h"
#include "appserver/ServerDatabase.h"

#include <QDir>
#include <QFileInfo>

void DatabaseSetup::prepare(const QString& file, bool withDemoData)
{
    const QFileInfo info(file);
    if (!info.exists()) {
        QDir().mkpath(info.absolutePath());
        if (withDemoData) {
            generateDemoDatabase(file);
            // generateDemoDatabase used its own connection; nothing more to create.
        }
    }
    QSqlDatabase db = ServerDatabase::connection(file);
    ReferenceCache::forget(db.databaseName());
    SchemaMigrator::migrate(db);
    PlanScratch(db).removeStale();
}
