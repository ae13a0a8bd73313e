// The branch and reference-date entries of TfrmPlanoAbast: their checks, the change and exit
// rules of the branch code, and the branch lookup list.
#include "screen/TfrmPlanoAbast.h"

#include "host/Consiste.h"
#include "widgets/TDateEditPlus.h"
#include "widgets/TMaskEdit.h"

#include <QLineEdit>

using namespace Qt::Literals::StringLiterals;

void TfrmPlanoAbast::Vd_Filial(bool boObrigatorio)
{
    try {
        const QString code = medCdFilial->text();
        if (EmptyString(code)) {
            if (boObrigatorio)
                MensErro(msgPadrao().Msg(u"Filial_Inf"_s), true);
            return;
        }
        // A mandatory check looks a filled code up only while its field holds the focus.
        if (boObrigatorio && focusWidget() != medCdFilial)
            return;
        medCdFilial->setText(Ajusta(code, 4));
        qryFilial.Close();
        qryFilial.ParamByName(u"P_CDFILIAL"_s).setAsString(medCdFilial->text());
        qryFilial.ParamByName(u"P_TCDFILIAL"_s).Clear();
        qryFilial.Open();
        if (qryFilial.IsEmpty())
            MensErro(msgPadrao().Msg(u"Filial_N_Cad"_s), true);
        else
            edtNmFilial->setText(qryFilial.fieldAsString(u"NMFILIAL"_s));
    } catch (...) {
        medCdFilial->setFocus(Qt::OtherFocusReason);
        throw;
    }
}

void TfrmPlanoAbast::Vd_Data(bool boObrigatorio)
{
    try {
        if (EmptyString(depDataRef->text())) {
            if (boObrigatorio)
                MensErro(msgPadrao().Msg(u"Data_Inf"_s), true);
            return;
        }
        if (boObrigatorio && focusWidget() != depDataRef)
            return;
        depDataRef->CheckValidDate();
    } catch (...) {
        depDataRef->setFocus(Qt::OtherFocusReason);
        throw;
    }
}

void TfrmPlanoAbast::medCdFilialChange()
{
    // Another branch: its name and its companies are no longer known.
    edtNmFilial->clear();
    m_logic->companies.closeList();
}

void TfrmPlanoAbast::medCdFilialExit()
{
    Vd_Filial(false);
    m_logic->companies.loadForBranch();
}

void TfrmPlanoAbast::panFilialExit()
{
    Vd_Filial(true);
}

void TfrmPlanoAbast::btpFilialBeforePesq(QObject*, bool&)
{
    // The list shows every branch, whatever the code field holds.
    qryFilial.Close();
    qryFilial.ParamByName(u"P_CDFILIAL"_s).Clear();
    qryFilial.ParamByName(u"P_TCDFILIAL"_s).setAsString(u"T"_s);
    qryFilial.Open();
}

void TfrmPlanoAbast::btpFilialAfterPesq(QObject*)
{
    // A changed code runs the change rule: the company list stays closed until the code
    // field is left.
    medCdFilial->setText(qryFilial.fieldAsString(u"CDFILIAL"_s));
    edtNmFilial->setText(qryFilial.fieldAsString(u"NMFILIAL"_s));
}

void TfrmPlanoAbast::depDataRefExit()
{
    depDataRef->CheckValidDate();
}
