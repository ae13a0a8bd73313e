#pragma once

#include "base/DataPacket.h"
#include "batch/BatchOptions.h"
#include "batch/DatasetJsonWriter.h"
#include "batch/PlanCount.h"
#include "hostapp/HostSettings.h"
#include "hostapp/ModuleLoader.h"

#include <QByteArray>
#include <QPointer>
#include <memory>

class PlanScreenDriver;
class QMainWindow;
class QMdiArea;
class TfrmDadosGerRel;

// The host side of a batch run: what kivhost sets up before a user opens the plan screen
// (host environment, local database, application server, reports, windowless report
// dialogs, a main window with its document area on the offscreen platform), the loading of
// the plan module and the call of its entry, and the tidy end (screen closed, server
// stopped).
class BatchHost
{
public:
    explicit BatchHost(const BatchOptions& options);
    ~BatchHost();

    // Failures (a missing database file, the embedded server that cannot start) are
    // HostErrors; the caller reports them.
    void start();
    // Loads the module, calls IniProc and activates the screen as the host does; returns the
    // screen's controls, from the module's driver entry. A failure of the entry reaches the
    // caller.
    const PlanScreenDriver& openScreen();
    // The work report dataset of the screen, for --dados (no screen: no columns, no rows).
    DataPacket workData() const;
    // What that plan was generated for, for the header of --dados (none: no plan generated).
    std::optional<DatasetJsonWriter::PlanHeader> workDataHeader() const;
    // The legs and rows of the plan generated (none: no plan generated).
    std::optional<PlanCount> planCount() const;
    // Writes a picture of the host's window with the plan screen in it (a PNG).
    bool saveScreenshot(const QString& file) const;
    void stop();

private:
    BatchOptions m_options;
    std::unique_ptr<QMainWindow> m_window;
    QMdiArea* m_area = nullptr;
    ModuleLoader m_module;
    HostSettings m_settings; // as the run applied them
    QPointer<TfrmDadosGerRel> m_screen;
    std::unique_ptr<PlanScreenDriver> m_driver;
    bool m_embeddedStarted = false;
};
