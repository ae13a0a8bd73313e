#pragma once

#include <QFont>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QScrollArea;
class QWidget;
class TAnimate;
class TBevel;
class TBtnPesquisa;
class TButtonFlat;
class TDBGrid;
class TDateEditPlus;
class TfrmDadosGerRel;
class TMaskEdit;
class TPanel;

// The plan screen's own controls as designed: kind, parent, place, size, caption, font, tab
// order, initial state and colour of each, laid onto the frame of the base report screen.
// The screen binds their events; this only builds them.
class TfrmPlanoAbastDesign
{
public:
    // "MS Sans Serif" 8 pt, regular or bold: the font that the group boxes, their check boxes
    // and the two field labels set for themselves (the machine's sans-serif stands in for it).
    static QFont designFont(bool bold);

protected:
    void setupDesign(TfrmDadosGerRel* form);

    // Frame
    TBevel* bvlRel = nullptr;
    QScrollArea* scbRel = nullptr;
    QWidget* scbRelContent = nullptr;
    TPanel* panFilial = nullptr;
    TPanel* panRel = nullptr;
    TPanel* panComp = nullptr;

    // Branch
    QLabel* lblFilial = nullptr;
    TMaskEdit* medCdFilial = nullptr;
    TBtnPesquisa* btpFilial = nullptr;
    QLineEdit* edtNmFilial = nullptr;

    // Criteria
    TPanel* panDtRef = nullptr;
    QLabel* lblDtRef = nullptr;
    TDateEditPlus* depDataRef = nullptr;
    QGroupBox* grbtpcia = nullptr;
    QCheckBox* chbnacional = nullptr;
    QCheckBox* chbinternacional = nullptr;
    QGroupBox* grbperfil = nullptr;
    QCheckBox* chbregular = nullptr;
    QCheckBox* chbextras = nullptr;
    QGroupBox* grbtpservico = nullptr;
    QCheckBox* chbrefeicao = nullptr;
    QCheckBox* chbmiscelanea = nullptr;
    QCheckBox* chbhanding = nullptr;
    QCheckBox* chbManuseio = nullptr;
    QGroupBox* grbperiodicidade = nullptr;
    QCheckBox* chbtodas = nullptr;
    QCheckBox* chbdiaria = nullptr;
    QCheckBox* chbdom = nullptr;
    QCheckBox* chbseg = nullptr;
    QCheckBox* chbter = nullptr;
    QCheckBox* chbqua = nullptr;
    QCheckBox* chbqui = nullptr;
    QCheckBox* chbsex = nullptr;
    QCheckBox* chbsab = nullptr;

    // Companies
    TDBGrid* dbgCompanhia = nullptr;

    // Check images on the menu panel, never shown themselves: the grid copies them.
    QLabel* imgCheck = nullptr;
    QLabel* imgUncheck = nullptr;
    QLabel* imgDesCheck = nullptr;
    QLabel* imgDesUnCheck = nullptr;

    // Busy panel
    TPanel* panAnim = nullptr;
    TPanel* panServ = nullptr;
    TAnimate* anmAnim = nullptr;
    QLabel* lblAnim = nullptr;
    QLabel* lblVoo = nullptr;
    TButtonFlat* sbtCancelPV = nullptr;
    QProgressBar* pgbAgrupServ = nullptr;

private:
    void setupBranch();
    void setupCriteria();
    void setupCompanies();
    void setupImages(QWidget* panMenu);
    void setupBusyPanel(TfrmDadosGerRel* form);
    void setupTabOrder();
};
