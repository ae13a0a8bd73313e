#pragma once

#include "ScriptedServer.h"

#include "host/MessageService.h"
#include "report/ReportDialogs.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

class QMainWindow;
class QMdiArea;
class TfrmPlanoAbast;

// What every screen test stands on: the host's main window with its document area, a local
// database with table FILIAL in a temporary SQLite file, a scripted application server that
// counts its connections, recorded messages and windowless report dialogs, and the host's
// branch settings. Close the screen between tests with closeScreen().
class ScreenFixture
{
public:
    struct Branch
    {
        QString code, name;
    };
    // The branches of FILIAL: 0001, 0002, 0003 and 00AB.
    static QList<Branch> branches();
    // The companies the server offers for any branch, in DSCIA order: two national, two
    // international and one of another type.
    static QList<Packets::Company> companies();

    ScreenFixture();
    ~ScreenFixture();

    ScriptedServer server;
    std::shared_ptr<RecordingMessageService> messages;
    std::shared_ptr<HeadlessReportDialogs> dialogs; // the last screen's
    int connections = 0;                            // transports opened
    QMainWindow* mainWindow = nullptr;
    QMdiArea* mdiArea = nullptr;

    // Adds or removes a branch of FILIAL.
    void addBranch(const QString& code, const QString& name);
    void removeBranch(const QString& code);

    // Runs the module's entry and waits until the screen is the active child window.
    TfrmPlanoAbast* open();
    // Closes the open screen, if any, and lets it be released.
    void closeScreen();
    // Another child window of the document area, to move the activation away and back.
    QWidget* otherChild();

    template <typename T> static T* find(QWidget* screen, const QString& name)
    {
        return screen->template findChild<T*>(name);
    }

    // The companies as the list holds them now: "DSCIA=IDCHECK" per row, in order.
    static QStringList picks(TfrmPlanoAbast* screen);

private:
    void installDefaultServer();
    QTemporaryDir m_dir;
    QString m_dbFile;
    QPointer<QWidget> m_other;
};
