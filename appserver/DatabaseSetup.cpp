#include "appserver/DatabaseSetup.h"

#include "appserver/DatabaseLocation.h"
#include "appserver/DemoDatabase.h"
#include "appserver/PlanScratch.h"
#include "appserver/ReferenceCache.h"
#include "appserver/SchemaMigrator.h"
#include "appserver/ServerDatabase.h"
#include "appserver/SetupLock.h"

#include <QDir>
#include <QFileInfo>

void DatabaseSetup::prepare(const QString& name, bool withDemoData)
{
    const DatabaseLocation location = DatabaseLocation::parse(name);
    if (!location.isPostgres())
        QDir().mkpath(QFileInfo(name).absolutePath()); // a URL is no path: nothing to create
    SetupLock lock(name);
    // Looked at under the lock: a server that waited finds the file the first one wrote.
    if (!location.isPostgres() && withDemoData && !QFileInfo::exists(name))
        generateDemoDatabase(name);
    QSqlDatabase db = ServerDatabase::connection(name);
    ReferenceCache::forget(db);
    SchemaMigrator::migrate(db);
    PlanScratch(db).removeStale();
}
