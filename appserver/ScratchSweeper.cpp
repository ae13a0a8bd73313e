#include "appserver/ScratchSweeper.h"

#include "appserver/PlanScratch.h"
#include "appserver/ServerDatabase.h"
#include "appserver/ServerMetrics.h"
#include "base/HostError.h"

#include <cstdio>

ScratchSweeper::ScratchSweeper(QString databaseName, std::chrono::milliseconds every)
    : m_name(std::move(databaseName)), m_every(every), m_thread([this] { run(); })
{
}

ScratchSweeper::~ScratchSweeper()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void ScratchSweeper::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, m_every, [this] { return m_stopping; })) {
        lock.unlock();
        QSqlDatabase db;
        try {
            db = ServerDatabase::connection(m_name);
            ServerMetrics::instance().scratchRowsSwept(PlanScratch(db).removeStale());
        } catch (const HostError& e) {
            // Tried again at the next round; a connection the engine dropped is reopened then.
            if (db.isValid())
                ServerDatabase::dropIfLost(db);
            const QByteArray line = "kiv33000-server: limpeza das linhas de trabalho antigas "
                                    "falhou: " +
                                    e.message().toUtf8() + '\n';
            std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        }
        db = QSqlDatabase();
        lock.lock();
    }
    lock.unlock();
    ServerDatabase::closeConnection(m_name);
}
