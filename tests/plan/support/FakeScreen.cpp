#include "FakeScreen.h"

#include "plan/PlanLogic.h"
#include "plan/PlanMessages.h"

using namespace Qt::Literals::StringLiterals;

FakeScreen::FakeScreen() : messages(planMessageLines())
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

void FakeScreen::wire(PlanLogic& plano)
{
    onBoxChanged = [&plano](Chb box) { plano.boxChanged(box); };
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

void FakeScreen::showPreparing(const QString& text)
{
    busy = Busy::Preparing;
    caption = text;
    log << u"preparing "_s + text;
}

void FakeScreen::showCancel()
{
    cancelShown = true;
    log << u"cancel"_s;
}

void FakeScreen::showLeg(int n, int count, const QString& text)
{
    busy = Busy::AtLeg;
    label = text;
    labels << text;
    legs << u"%1/%2 %3"_s.arg(n).arg(count).arg(text);
    log << u"leg %1/%2 %3"_s.arg(n).arg(count).arg(text);
}

void FakeScreen::showServiceLine(const QString& text)
{
    label = text;
    labels << text;
}

void FakeScreen::showIdle()
{
    busy = Busy::Idle;
    baseControlsLocked = false;
    log << u"idle"_s;
}

void FakeScreen::lockBaseControls()
{
    baseControlsLocked = true;
    log << u"lock base controls"_s;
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
