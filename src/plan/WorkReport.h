#pragma once

#include "dataset/ClientDataset.h"
#include "plan/ReportColumns.h"
#include "rpc/CallArg.h"
#include "rpc/PlannedCalls.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>

class PlanView;
class TNetConnection;

// The work report dataset that the report engine prints (cdsTrabRelatorio), laid out once
// per screen with one group of five columns per service class, and the screen's work key
// (dtTrab, stCodTrab) under which the server keeps the scratch rows of a leg and day.
class WorkReport
{
public:
    WorkReport(PlanView& view, TNetConnection& netPlanoAbast);

    // The class list (IDCLASSE, CDCLASSE, SGCLASSE) as last loaded from GetCountClasse.
    ClientDataset cdsCountClasse;
    // 5 x n class columns, then the seventeen fixed ones; no columns until laid out.
    ClientDataset cdsTrabRelatorio;

    // Positions of cdsTrabRelatorio's columns, found anew after each layout.
    ReportColumns columns;

    QDateTime dtTrab;  // work date: today, at midnight
    QString stCodTrab; // work code from PrxCodigo

    // First piece of the first activation: dtTrab = today, stCodTrab = PrxCodigo(key).
    void fetchWorkKey();
    // Second piece: loads the class list and lays out cdsTrabRelatorio, created empty.
    void layOut();
    // The key text sent to PrxCodigo: "RELPLANOVOORPSR_" and dtTrab as DD/MM/YYYY, the
    // same on every client.
    QString workKeyText() const;
    // The PrxCodigo call fetchWorkKey() is about to make, and the GetCountClasse of
    // layOut(), for announcing them to the connection.
    PlannedCall workKeyCall() const;
    PlannedCall classListCall() const;

    // Display text of SGCLASSE (cdsCountClasseSGCLASSEGetText): the message table's text for
    // the abbreviation as a key.
    void classAbbreviationText(ClientDataset& sender, const QString& field, QString& text,
                               bool display);

    // Takes back the work key as the server left it in the by-reference arguments of a call
    // (a date may come back as a date-time or as a day count).
    void keepWorkKey(const QVariant& dtTrabArg, const QVariant& stCodTrabArg);

    // GetCountClasse with the text of "Trip", checked, loaded into cdsCountClasse.
    void loadClasses();
    // The same with the reply of a GetCountClasse call made by the caller.
    void loadClasses(const QVariant& reply);
    // The argument list of GetCountClasse: the text of "Trip".
    QList<CallArg> classListArguments() const;
    // Changes whenever cdsCountClasse gets a class list different from the one it held.
    int classesGeneration() const { return m_classesGeneration; }

    // Today's date; the system date unless a test replaces it.
    void setToday(std::function<QDate()> today);

private:
    PlanView& m_view;
    TNetConnection& m_net;
    std::function<QDate()> m_today;
    DataPacket m_loadedClasses;
    int m_classesGeneration = 0;
};
