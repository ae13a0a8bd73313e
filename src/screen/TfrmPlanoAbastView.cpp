// TfrmPlanoAbast as the plan logic's view, and its company grid: the grid's handlers hand
// clicks and keys to the company list; the cells are painted here.
#include "screen/TfrmPlanoAbast.h"

#include "host/widgets/BusyCursor.h"
#include "host/widgets/Showavi.h"
#include "host/widgets/SystemColors.h"
#include "host/widgets/TAnimate.h"
#include "host/widgets/TButtonFlat.h"
#include "host/widgets/TDataSource.h"
#include "host/widgets/TDateEditPlus.h"
#include "host/widgets/TMaskEdit.h"
#include "host/widgets/TPanel.h"
#include "screen/PlanoAbastImages.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

using namespace Qt::Literals::StringLiterals;

// --- Selections ---

void TfrmPlanoAbast::chbnacionalClick()
{
    m_logic->chbnacionalClick();
}

void TfrmPlanoAbast::chbinternacionalClick()
{
    m_logic->chbinternacionalClick();
}

void TfrmPlanoAbast::chbrefeicaoClick()
{
    m_logic->chbrefeicaoClick();
}

void TfrmPlanoAbast::chbmiscelaneaClick()
{
    m_logic->chbmiscelaneaClick();
}

void TfrmPlanoAbast::chbhandingClick()
{
    m_logic->chbhandingClick();
}

void TfrmPlanoAbast::chbManuseioClick()
{
    m_logic->chbManuseioClick();
}

void TfrmPlanoAbast::chbtodasClick()
{
    m_logic->chbtodasClick();
}

void TfrmPlanoAbast::chbdiariaClick()
{
    m_logic->chbdiariaClick();
}

// --- Company grid ---

void TfrmPlanoAbast::dbgCompanhiaCellClick(const TDBGrid::TColumn& column)
{
    m_logic->dbgCompanhiaCellClick(column.FieldName);
}

void TfrmPlanoAbast::dbgCompanhiaTitleClick(const TDBGrid::TColumn& column)
{
    m_logic->dbgCompanhiaTitleClick(column.FieldName);
}

void TfrmPlanoAbast::dbgCompanhiaKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // The key goes on to the grid in every case.
    m_logic->dbgCompanhiaKeyDown(key, shift);
}

void TfrmPlanoAbast::dbgCompanhiaDrawColumnCell(TCanvas& canvas, const QRect& rect, int row,
                                                const TDBGrid::TColumn& column,
                                                TDBGrid::TGridDrawState state)
{
    const QString idNacCia = dbgCompanhia->FieldValue(row, u"IDNACCIA"_s);
    const QString idCheck = dbgCompanhia->FieldValue(row, u"IDCHECK"_s);
    // The type box that rules the row: "1" national, "2" international, else none.
    const QCheckBox* typeBox = idNacCia == u"1"_s   ? chbnacional
                               : idNacCia == u"2"_s ? chbinternacional
                                                    : nullptr;

    canvas.BrushColor = SystemColors::infoBk();
    canvas.FillRect(rect);
    if (typeBox)
        canvas.FontColor = typeBox->isChecked() ? QColor(Qt::black) : SystemColors::btnFace();
    if (state & TDBGrid::gdSelected) {
        canvas.BrushColor = SystemColors::highlight();
        canvas.FillRect(rect);
        canvas.FontColor = SystemColors::captionText();
    }
    canvas.TextOut(rect.left() + 2, rect.top() + 2,
                   dbgCompanhia->FieldValue(row, column.FieldName));
    if (state & TDBGrid::gdFocused)
        canvas.DrawFocusRect(rect);

    if (column.FieldName != u"IDCHECK"_s)
        return;
    // The check cell shows its image, or nothing; never the letter of the flag.
    const QLabel* image = nullptr;
    if (typeBox && typeBox->isChecked())
        image = idCheck == u"N"_s ? imgUncheck : idCheck == u"S"_s ? imgCheck : nullptr;
    else if (typeBox)
        image = imgDesUnCheck;
    canvas.FillRect(rect);
    if (image)
        canvas.DrawTransparent(rect.left() + 1, rect.top(), image->pixmap().toImage(),
                               PlanoAbastImages::transparentColor());
}

// --- The plan logic's view ---

QCheckBox* TfrmPlanoAbast::box(Chb which) const
{
    switch (which) {
    case Chb::chbnacional:
        return chbnacional;
    case Chb::chbinternacional:
        return chbinternacional;
    case Chb::chbregular:
        return chbregular;
    case Chb::chbextras:
        return chbextras;
    case Chb::chbrefeicao:
        return chbrefeicao;
    case Chb::chbmiscelanea:
        return chbmiscelanea;
    case Chb::chbhanding:
        return chbhanding;
    case Chb::chbManuseio:
        return chbManuseio;
    case Chb::chbtodas:
        return chbtodas;
    case Chb::chbdiaria:
        return chbdiaria;
    case Chb::chbdom:
        return chbdom;
    case Chb::chbseg:
        return chbseg;
    case Chb::chbter:
        return chbter;
    case Chb::chbqua:
        return chbqua;
    case Chb::chbqui:
        return chbqui;
    case Chb::chbsex:
        return chbsex;
    case Chb::chbsab:
        return chbsab;
    }
    return nullptr;
}

bool TfrmPlanoAbast::checked(Chb which) const
{
    return box(which)->isChecked();
}

void TfrmPlanoAbast::setChecked(Chb which, bool on)
{
    // A change fires the box's own handler, as a click would; the same state fires nothing.
    box(which)->setChecked(on);
}

bool TfrmPlanoAbast::enabled(Chb which) const
{
    return box(which)->isEnabled();
}

void TfrmPlanoAbast::setEnabled(Chb which, bool on)
{
    box(which)->setEnabled(on);
}

int TfrmPlanoAbast::tag(Chb which) const
{
    return box(which)->property("Tag").toInt();
}

void TfrmPlanoAbast::setTag(Chb which, int value)
{
    box(which)->setProperty("Tag", value);
}

QString TfrmPlanoAbast::medCdFilialText() const
{
    return medCdFilial->text();
}

void TfrmPlanoAbast::dtsCompanhiaDetach()
{
    dtsCompanhia->setDataSet(nullptr);
}

void TfrmPlanoAbast::dtsCompanhiaAttach()
{
    dtsCompanhia->setDataSet(&m_logic->cdsCompanhia);
}

void TfrmPlanoAbast::dbgCompanhiaRefresh()
{
    dbgCompanhia->Refresh();
}

QString TfrmPlanoAbast::dbgCompanhiaSelectedField() const
{
    return dbgCompanhia->SelectedFieldName();
}

void TfrmPlanoAbast::setBusyCursor(bool busy)
{
    BusyCursor::setBusy(busy);
}

QDate TfrmPlanoAbast::depDataRefDate() const
{
    return depDataRef->GetDate();
}

void TfrmPlanoAbast::setPanAnimVisible(bool visible)
{
    if (visible && !panAnim->isVisible())
        m_busyPanelMoved = true;
    panAnim->setVisible(visible);
    if (visible)
        panAnim->raise();
    m_busyPanelPainter.changed(panAnim);
}

void TfrmPlanoAbast::setPanAnimHeight(int height)
{
    if (height != panAnim->height())
        m_busyPanelMoved = true;
    panAnim->resize(panAnim->width(), height);
    m_busyPanelPainter.changed(panAnim);
}

void TfrmPlanoAbast::setAnmAnimActive(bool active)
{
    anmAnim->setActive(active); // the animation draws its own frames
}

void TfrmPlanoAbast::setLblAnimText(const QString& text)
{
    lblAnim->setText(text);
    m_busyPanelPainter.changed(lblAnim);
}

void TfrmPlanoAbast::setLblVooText(const QString& text)
{
    lblVoo->setText(text);
    m_busyPanelPainter.changed(lblVoo);
}

void TfrmPlanoAbast::setLblVooVisible(bool visible)
{
    // Showing or hiding a control uncovers its parent: the panel is drawn again.
    if (visible != lblVoo->isVisible())
        m_busyPanelPainter.changed(panAnim);
    lblVoo->setVisible(visible);
}

void TfrmPlanoAbast::setSbtCancelPVVisible(bool visible)
{
    if (visible != sbtCancelPV->isVisible())
        m_busyPanelPainter.changed(panAnim);
    sbtCancelPV->setVisible(visible);
}

void TfrmPlanoAbast::setPgbAgrupServPosition(int position)
{
    pgbAgrupServ->setValue(position);
    m_busyPanelPainter.changed(pgbAgrupServ);
}

void TfrmPlanoAbast::setBaseControlsEnabled(bool enabled)
{
    lockReportControls(!enabled);
}

void TfrmPlanoAbast::processEvents()
{
    QCoreApplication::processEvents();
}

void TfrmPlanoAbast::repaint()
{
    // During a run only the busy panel changes, once per service line: its changed controls
    // are redrawn at the display's pace. With the panel hidden (the run's clean-up), or when
    // nothing is known to have changed, the whole screen is redrawn at once.
    if (!panAnim->isVisible() || !m_busyPanelPainter.hasChanges()) {
        QWidget::repaint();
        m_busyPanelPainter.painted();
        m_busyPanelMoved = false;
        return;
    }
    m_busyPanelPainter.repaint(m_busyPanelMoved);
    m_busyPanelMoved = false;
}

void TfrmPlanoAbast::ActiveShowAvi()
{
    ::ActiveShowAvi(TShowAvi::CopyFile);
}

void TfrmPlanoAbast::DeactiveShowAvi()
{
    ::DeactiveShowAvi();
}
