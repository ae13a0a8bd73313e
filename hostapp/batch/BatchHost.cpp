#include "batch/BatchHost.h"

#include "batch/BatchServer.h"
#include "batch/DatasetJsonWriter.h"
#include "batch/UserInput.h"
#include "hostapp/HostSettings.h"

#include "appserver/DatabaseLocation.h"
#include "appserver/EmbeddedAppServer.h"
#include "base/HostError.h"
#include "host/MessageService.h"
#include "report/ReportDialogs.h"
#include "reportscreen/TfrmDadosGerRel.h"
#include "reportui/TReportDesignerDialog.h"
#include "screen/PlanScreenDriver.h"
#include "widgets/HostWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

BatchHost::BatchHost(const BatchOptions& options) : m_options(options) {}

BatchHost::~BatchHost()
{
    stop();
}

void BatchHost::start()
{
    // The host's settings as the desktop reads them (the user's file over the machine's) give
    // the user's branch, whether it is fixed, the server, the reports and the modules; the
    // command line overrides the branch and the server. The local database is the one asked
    // for, else the embedded one.
    if (!m_options.localDatabase.isEmpty() && !QFileInfo::exists(m_options.localDatabase))
        throw HostError(u"Banco local não encontrado: '%1'."_s.arg(m_options.localDatabase));
    // The local database is given to the settings as an override, so that the one the
    // desktop names (perhaps gone) is neither used nor checked.
    QString error;
    std::optional<HostSettings> settings =
        HostSettings::load(HostSettings::defaultFile(), HostSettings::systemFile(),
                           {{u"BancoLocal"_s, m_options.localDatabase}}, &error);
    if (!settings)
        throw HostError(error);
    if (m_options.currentBranch)
        settings->host.filiProc = *m_options.currentBranch;
    settings->host.moduFili = settings->host.moduFili || m_options.fixedBranch;
    const BatchServer server = BatchServer::choose(m_options, *settings);
    const bool remote = server.kind == BatchServer::Kind::Remote;
    settings->host.web.url = remote ? server.host : QString();
    settings->host.web.port = remote ? server.port : 0;
    settings->host.web.token = server.token;
    settings->serverDatabase =
        server.kind == BatchServer::Kind::Database ? server.database : QString();
    // Nor on the criteria a planner last generated with on the desktop.
    settings->plan.rememberCriteria = false;
    // The plan history of a scheduled run, and the plan file its changes report compares with.
    const auto absolute = [](const QString& path) {
        return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    };
    settings->plan.historyFolder = absolute(m_options.historyFolder);
    settings->plan.compareWith = absolute(m_options.compareWith);
    settings->apply();
    m_settings = *settings;

    // Whoever reads the log of a scheduled run sees first where its plan comes from: demo
    // data is never taken for the company's.
    MessageService::current().showInformation(server.notice());
    if (!remote) {
        // A postgresql:// name is no file: the server finds out whether it can reach it.
        if (server.kind == BatchServer::Kind::Database &&
            !DatabaseLocation::parse(server.database).isPostgres() &&
            !QFileInfo::exists(server.database))
            throw HostError(
                u"Banco do servidor de aplicação não encontrado: '%1'."_s.arg(server.database));
        // Another program's file, or an empty one, is refused as kiv33000-server refuses it,
        // before anything is written to it; only a missing demo is made.
        startEmbeddedAppServer(server.kind == BatchServer::Kind::Demo ? QString() : server.database,
                               EmbeddedDatabase::Existing);
        m_embeddedStarted = true;
    }

    // Report dialogs that never open a window: save as writes --saida, print goes to
    // --impressora (or the default printer), preview and edit write --saida when given.
    const QString output =
        m_options.output.isEmpty() ? QString() : QFileInfo(m_options.output).absoluteFilePath();
    const QString printer = m_options.printer;
    const bool perCompany = m_options.perCompany;
    TfrmDadosGerRel::setDialogsFactory([output, printer, perCompany](QWidget*) {
        auto dialogs = std::make_shared<HeadlessReportDialogs>();
        dialogs->setOutputFile(output);
        dialogs->setPrinterName(printer);
        dialogs->setPerCompany(perCompany);
        return std::shared_ptr<ReportDialogs>(dialogs);
    });

    m_window = std::make_unique<QMainWindow>();
    m_area = new QMdiArea(m_window.get());
    m_window->setCentralWidget(m_area);
    m_window->resize(1024, 768);
    HostWindow::setMainWindow(m_window.get());
    HostWindow::setMdiArea(m_area);
    m_window->show();
    // Focus changes (and with them the exit rules of the entries) need an active window.
    QApplication::setActiveWindow(m_window.get());
    if (!UserInput::waitUntilActive(m_window.get(), 2s))
        throw HostError(u"A janela principal não pôde ser ativada na plataforma sem janelas."_s);
}

const PlanScreenDriver& BatchHost::openScreen()
{
    // As the host's menu entry does: load the module, call its entry.
    m_module.setSearchDirectories(
        ModuleLoader::defaultSearchDirectories(m_settings.moduleDirectory));
    m_settings.applyTo(m_module);
    m_module.callEntry("IniProc");
    // The events of the first show and activation run as the host's event loop would.
    QCoreApplication::processEvents();
    for (QMdiSubWindow* sub : m_area->subWindowList()) {
        if (auto* screen = qobject_cast<TfrmDadosGerRel*>(sub->widget()))
            m_screen = screen;
    }
    if (!m_screen)
        throw HostError(u"O módulo Pkg_Kiv33000 não abriu a tela do plano."_s);
    const auto driverOf =
        reinterpret_cast<PlanScreenDriver::Entry>(m_module.entry(PlanScreenDriver::entryName));
    m_driver.reset(driverOf());
    if (!m_driver)
        throw HostError(u"O módulo Pkg_Kiv33000 não abriu a tela do plano."_s);
    return *m_driver;
}

DataPacket BatchHost::workData() const
{
    if (m_screen && m_screen->rpddPadrao && m_screen->rpddPadrao->dataSet())
        return DatasetJsonWriter::packetOf(*m_screen->rpddPadrao->dataSet());
    return DataPacket();
}

std::optional<DatasetJsonWriter::PlanHeader> BatchHost::workDataHeader() const
{
    const std::optional<PlanScreenDriver::GeneratedPlan> plan =
        m_driver ? m_driver->generatedPlan() : std::nullopt;
    if (!plan)
        return std::nullopt;
    return DatasetJsonWriter::PlanHeader{plan->branch, plan->referenceDate, plan->criteria};
}

std::optional<PlanCount> BatchHost::planCount() const
{
    if (!workDataHeader() || !m_screen || !m_screen->rpddPadrao || !m_screen->rpddPadrao->dataSet())
        return std::nullopt;
    return PlanCount::of(*m_screen->rpddPadrao->dataSet());
}

bool BatchHost::saveScreenshot(const QString& file) const
{
    if (!m_screen)
        return false;
    // The child window with its frame, as the planner sees it inside the host's window.
    QWidget* frame = m_screen->parentWidget() ? m_screen->parentWidget() : m_screen.data();
    return frame->grab().save(file, "PNG");
}

void BatchHost::stop()
{
    // Closing the screen closes its connection, as when a user closes it.
    if (m_screen) {
        m_screen->Close();
        QCoreApplication::processEvents();
    }
    m_driver.reset();
    m_window.reset();
    TfrmDadosGerRel::setDialogsFactory(nullptr);
    if (m_embeddedStarted) {
        stopEmbeddedAppServer();
        m_embeddedStarted = false;
    }
}
