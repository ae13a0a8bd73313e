#pragma once

#include "FakeScreen.h"
#include "ScriptedServer.h"

#include "host/MessageService.h"
#include "plan/PlanLogic.h"

#include <QList>
#include <memory>

// What every plan and company-list test stands on: recorded messages, a scripted
// application server, the fake screen wired to a fresh plan logic, and the module state of a
// freshly loaded module (no cancel, no previous request, the next select-all picks). Make one
// in init() and delete it in cleanup(); it puts back what it changed of the process.
class PlanFixture
{
public:
    PlanFixture();
    ~PlanFixture();

private:
    // Declared first so that it goes last: the messages and the locale outlive the logic.
    struct ProcessState
    {
        ~ProcessState();
        bool localeChanged = false;
    } m_process;

public:
    std::shared_ptr<RecordingMessageService> messages;
    ScriptedServer server;
    FakeScreen screen;
    PlanLogic plano{screen};

    // Numbers written with the decimal comma of a Brazilian desktop, until the fixture goes.
    void useBrazilianLocale();

    // GetCompanhia answers `rows` from now on; loadCompanies also loads them as the branch
    // exit does.
    void offerCompanies(const QList<Packets::Company>& rows);
    void loadCompanies(const QList<Packets::Company>& rows);
    // GetCountClasse answers `rows` from now on; layOut also lays the work report dataset out
    // with them, as the first activation does.
    void offerClasses(const QList<Packets::ClassRow>& rows);
    void layOut(const QList<Packets::ClassRow>& rows);
};
