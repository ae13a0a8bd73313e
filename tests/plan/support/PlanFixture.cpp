#include "PlanFixture.h"

#include <QLocale>

using namespace Qt::Literals::StringLiterals;

PlanFixture::PlanFixture() : messages(std::make_shared<RecordingMessageService>())
{
    MessageService::install(messages);
    screen.wire(plano);
    boCancela = false;
    dtData = 0;
    stFilial.clear();
    boTodos = false;
}

PlanFixture::~PlanFixture() = default;

PlanFixture::ProcessState::~ProcessState()
{
    MessageService::install(nullptr);
    if (localeChanged)
        QLocale::setDefault(QLocale::c());
}

void PlanFixture::useBrazilianLocale()
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    m_process.localeChanged = true;
}

void PlanFixture::offerCompanies(const QList<Packets::Company>& rows)
{
    server.reply(u"GetCompanhia"_s, ScriptedServer::okPacket(Packets::companies(rows)));
}

void PlanFixture::loadCompanies(const QList<Packets::Company>& rows)
{
    offerCompanies(rows);
    plano.companies.loadForBranch();
}

void PlanFixture::offerClasses(const QList<Packets::ClassRow>& rows)
{
    server.reply(u"GetCountClasse"_s, ScriptedServer::okPacket(Packets::classes(rows)));
}

void PlanFixture::layOut(const QList<Packets::ClassRow>& rows)
{
    offerClasses(rows);
    plano.report.layOut();
}
