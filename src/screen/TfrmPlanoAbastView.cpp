// TfrmPlanoAbast as the plan logic's view: the boxes, the fields and the busy panel in the
// plan's terms turned into the controls' states and sizes; and the company grid's cells.
#include "screen/TfrmPlanoAbast.h"

#include "screen/PlanScreenImages.h"
#include "widgets/BusyCursor.h"
#include "widgets/Showavi.h"
#include "widgets/SystemColors.h"
#include "widgets/TAnimate.h"
#include "widgets/TButtonFlat.h"
#include "widgets/TDataSource.h"
#include "widgets/TDateEditPlus.h"
#include "widgets/TMaskEdit.h"
#include "widgets/TPanel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

using namespace Qt::Literals::StringLiterals;

// --- Company grid ---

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
                               PlanScreenImages::transparentColor());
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

// The busy panel: 106 high while the run prepares, so that the progress bar lies below its
// visible area; 137 while it walks the legs, with all of its controls in view.
namespace {
constexpr int heightPreparing = 106;
constexpr int heightAtLeg = 137;
} // namespace

void TfrmPlanoAbast::showPreparing(const QString& caption)
{
    anmAnim->setActive(true); // the animation draws its own frames
    setPanAnimVisible(true);
    setLblVooVisible(false);
    setPanAnimHeight(heightPreparing);
    lblAnim->setText(caption);
    m_busyPanelPainter.changed(lblAnim);
    repaint();
}

void TfrmPlanoAbast::showCancel()
{
    if (!sbtCancelPV->isVisible())
        m_busyPanelPainter.changed(panAnim);
    sbtCancelPV->setVisible(true);
}

void TfrmPlanoAbast::showLeg(int n, int count, const QString& label)
{
    setPanAnimHeight(heightAtLeg);
    setLblVooText(label);
    setLblVooVisible(true);
    // The bar is drawn again only when its position moves: on a plan of many legs most
    // legs leave it where it was, and drawing the bar costs more than the label.
    const int position = PlanRun::progress(n, count);
    if (position != pgbAgrupServ->value()) {
        pgbAgrupServ->setValue(position);
        m_busyPanelPainter.changed(pgbAgrupServ);
    }
    // The start of a leg is drawn at once, whatever the pace: the bar redraws itself only
    // for a move of a few per cent, so on a plan of many legs the window would show the
    // previous leg until the next dispatch. Only the service lines are paced.
    m_busyPanelPainter.repaint(true);
    m_busyPanelMoved = false;
}

void TfrmPlanoAbast::showServiceLine(const QString& label)
{
    setLblVooText(label);
    repaint();
}

void TfrmPlanoAbast::showIdle()
{
    anmAnim->setActive(false);
    setPanAnimVisible(false);
    setLblVooVisible(false);
    lockReportControls(false);
    setPanAnimHeight(heightPreparing);
    repaint();
}

void TfrmPlanoAbast::lockBaseControls()
{
    lockReportControls(true);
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
    if (height == panAnim->height())
        return;
    m_busyPanelMoved = true;
    panAnim->resize(panAnim->width(), height);
    m_busyPanelPainter.changed(panAnim);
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
