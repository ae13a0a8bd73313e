#include "FakeScreen.h"

#include "plan/PlanoAbast.h"
#include "plan/PlanoAbastMessages.h"

using namespace Qt::Literals::StringLiterals;

FakeScreen::FakeScreen() : messages(planoAbastMessageLines())
{
    // Start-up states of the screen's boxes; the service boxes start with their flags.
    for (Chb b :
         {Chb::chbnacional, Chb::chbinternacional, Chb::chbregular, Chb::chbextras, Chb::chbtodas})
        boxes[b] = {true, true, 0};
    boxes[Chb::chbrefeicao] = {true, true, 1};
    boxes[Chb::chbmiscelanea] = {true, true, 2};
    boxes[Chb::chbhanding] = {true, true, 3};
    boxes[Chb::chbManuseio] = {true, true, 5};
    for (Chb b : {Chb::chbdiaria, Chb::chbdom, Chb::chbseg, Chb::chbter, Chb::chbqua, Chb::chbqui,
                  Chb::chbsex, Chb::chbsab})
        boxes[b] = {false, false, 0};
}

void FakeScreen::wire(PlanoAbast& plano)
{
    onBoxChanged = [&plano](Chb box) { plano.checkBoxClick(box); };
}

void FakeScreen::click(Chb box)
{
    setChecked(box, !checked(box));
}

void FakeScreen::setChecked(Chb box, bool on)
{
    if (boxes[box].checked == on)
        return; // no change, no handler
    boxes[box].checked = on;
    if (onBoxChanged)
        onBoxChanged(box);
}

void FakeScreen::dtsCompanhiaDetach()
{
    gridAttached = false;
    log << u"detach"_s;
}

void FakeScreen::dtsCompanhiaAttach()
{
    gridAttached = true;
    log << u"attach"_s;
}

void FakeScreen::setBusyCursor(bool busy)
{
    busyCursor = busy;
    log << (busy ? u"cursor busy"_s : u"cursor normal"_s);
}

void FakeScreen::setPanAnimVisible(bool visible)
{
    panAnimVisible = visible;
    log << (visible ? u"panAnim show"_s : u"panAnim hide"_s);
}

void FakeScreen::setPanAnimHeight(int height)
{
    panAnimHeight = height;
    log << u"panAnim height %1"_s.arg(height);
}

void FakeScreen::setAnmAnimActive(bool active)
{
    anmAnimActive = active;
    log << (active ? u"anmAnim start"_s : u"anmAnim stop"_s);
}

void FakeScreen::setLblAnimText(const QString& text)
{
    lblAnimText = text;
    log << u"lblAnim "_s + text;
}

void FakeScreen::setLblVooText(const QString& text)
{
    lblVooText = text;
    lblVooLog << text;
}

void FakeScreen::setLblVooVisible(bool visible)
{
    lblVooVisible = visible;
    log << (visible ? u"lblVoo show"_s : u"lblVoo hide"_s);
}

void FakeScreen::setSbtCancelPVVisible(bool visible)
{
    sbtCancelPVVisible = visible;
}

void FakeScreen::setPgbAgrupServPosition(int position)
{
    pgbPosition = position;
    progress << position;
}

void FakeScreen::setBaseControlsEnabled(bool enabled)
{
    baseControlsEnabled = enabled;
    log << (enabled ? u"controls enabled"_s : u"controls disabled"_s);
}

void FakeScreen::processEvents()
{
    log << u"processEvents"_s;
    if (onProcessEvents)
        onProcessEvents();
}

void FakeScreen::ActiveShowAvi()
{
    ++showAviDepth;
    log << u"ActiveShowAvi"_s;
}

void FakeScreen::DeactiveShowAvi()
{
    --showAviDepth;
    log << u"DeactiveShowAvi"_s;
}
