#include "ScreenFixture.h"

#include "screen/TfrmPlanoAbast.h"
#include "widgets/TButtonFlat.h"
#include "widgets/TDBGrid.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// `count` services of one leg, in class 0001.
QList<Packets::PlanRow> services(const QString& flight, int count)
{
    QList<Packets::PlanRow> rows;
    for (int i = 1; i <= count; ++i)
        rows.append(
            {u"A1"_s, flight, u"GRU1"_s, u"S%1"_s.arg(i, 2, 10, QLatin1Char('0')), u"Serviço"_s});
    return rows;
}

} // namespace

// The busy panel during a run, as the user sees it: each leg's label and progress are on
// the screen as the leg starts, and the service lines redraw only the panel's controls.
class TestBusyPanel : public QObject
{
    Q_OBJECT

    ScreenFixture* fx = nullptr;
    TfrmPlanoAbast* screen = nullptr;

    void pickFirstCompany()
    {
        auto* grid = screen->findChild<TDBGrid*>(u"dbgCompanhia"_s);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(0, 0)).center());
    }
    // `legs` daily legs of flights 100, 200, ... with `perLeg` services each.
    void serveLegs(int legs, int perLeg)
    {
        QList<Packets::Leg> rows;
        for (int i = 1; i <= legs; ++i)
            rows.append({u"A1"_s, u"ALF"_s, QString::number(i * 100), u"GRU1"_s, u"1111111"_s});
        fx->server.reply(u"GetVooTrecho"_s, ScriptedServer::okPacket(Packets::legs(rows)));
        fx->server.on(u"GetRelPlanoVoo"_s, [this, perLeg](ScriptedServer::Call&) {
            const QString flight = screen->findChild<QLabel*>(u"lblVoo"_s)->text().mid(3);
            return ScriptedServer::okPacket(Packets::planRows(services(flight, perLeg)));
        });
    }
    // A clock that moves on by `stepMs` at every reading; with realClock, the monotonic one.
    static constexpr qint64 realClock = -1;
    void clockSteps(qint64 stepMs)
    {
        if (stepMs == realClock)
            screen->busyPanelPainter().setClock(nullptr);
        else
            screen->busyPanelPainter().setClock(
                [t = qint64(0), stepMs]() mutable { return t += stepMs; });
    }
    // The controls of `panel` that the window does not show as they are now: what the window
    // shows is compared with the controls drawn afresh from their state.
    static QStringList notShown(QWidget* panel, const QList<QWidget*>& widgets)
    {
        QWidget* top = panel->window();
        const QImage shown = top->windowHandle()
                                 ->screen()
                                 ->grabWindow(top->winId())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        const QImage current = panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QStringList names;
        for (QWidget* w : widgets) {
            const QRect inTop(w->mapTo(top, QPoint(0, 0)), w->size());
            const QRect inPanel(w->mapTo(panel, QPoint(0, 0)), w->size());
            if (shown.copy(inTop) != current.copy(inPanel))
                names << w->objectName();
        }
        return names;
    }

private Q_SLOTS:
    void init()
    {
        fx = new ScreenFixture;
        screen = fx->open();
        QVERIFY(screen);
        pickFirstCompany();
    }
    void cleanup()
    {
        delete fx;
        fx = nullptr;
    }

    // While the run prepares (the legs are being fetched) the panel shows the animation and
    // the caption, 106 high so that the progress bar lies below its visible part; as the legs
    // are walked it grows to 137 with the leg label; idle again, it is hidden at 106.
    void panelSizeFollowsTheRun()
    {
        serveLegs(2, 1);
        auto* panel = screen->findChild<QWidget*>(u"panAnim"_s);
        auto* label = screen->findChild<QLabel*>(u"lblVoo"_s);
        auto* caption = screen->findChild<QLabel*>(u"lblAnim"_s);
        auto* bar = screen->findChild<QProgressBar*>(u"pgbAgrupServ"_s);
        QStringList seen;
        const auto note = [&] {
            seen << u"%1 %2 %3 %4"_s.arg(panel->isVisible())
                        .arg(panel->height())
                        .arg(label->isVisible() ? label->text() : u"-"_s)
                        .arg(bar->geometry().bottom() + bar->parentWidget()->y() < panel->height());
        };
        const QVariant legs = ScriptedServer::okPacket(
            Packets::legs({{u"A1"_s, u"ALF"_s, u"100"_s, u"GRU1"_s, u"1111111"_s},
                           {u"A1"_s, u"ALF"_s, u"200"_s, u"GRU1"_s, u"1111111"_s}}));
        fx->server.on(u"GetVooTrecho"_s, [&](ScriptedServer::Call&) {
            note();
            seen << caption->text();
            return legs;
        });
        fx->server.on(u"SetaSTP"_s, [&](ScriptedServer::Call&) {
            note();
            return ScriptedServer::ok();
        });
        QTest::mouseClick(screen->sbtPreview, Qt::LeftButton);
        note();
        QCOMPARE(seen, (QStringList{u"1 106 - 0"_s,
                                    u"Gerando Plano de Abastecimento Global. Aguarde ..."_s,
                                    u"1 137 ALF100 1"_s, u"1 137 ALF200 1"_s, u"0 106 - 0"_s}));
    }

    void eachLegShownAsItStarts_data()
    {
        QTest::addColumn<int>("legs");
        QTest::addColumn<qint64>("stepMs");
        QTest::newRow("4 legs, a frame per reading") << 4 << qint64(PaintPacer::frameMs);
        QTest::newRow("4 legs, half a frame") << 4 << qint64(PaintPacer::frameMs / 2);
        QTest::newRow("4 legs, one frame") << 4 << qint64(0);
        // From 25 legs on, a leg moves the bar by less than the bar redraws itself for.
        QTest::newRow("40 legs, frozen clock") << 40 << qint64(0);
        QTest::newRow("40 legs, real clock") << 40 << realClock;
        QTest::newRow("200 legs, frozen clock") << 200 << qint64(0);
        QTest::newRow("200 legs, real clock") << 200 << realClock;
    }

    // When a leg's rows are asked for, the window shows its label and progress; at every
    // event dispatch of the run it shows the last label and progress written.
    void eachLegShownAsItStarts()
    {
        QFETCH(int, legs);
        QFETCH(qint64, stepMs);
        serveLegs(legs, 30);
        clockSteps(stepMs);
        auto* panel = screen->findChild<QWidget*>(u"panAnim"_s);
        auto* label = screen->findChild<QLabel*>(u"lblVoo"_s);
        auto* bar = screen->findChild<QProgressBar*>(u"pgbAgrupServ"_s);
        QStringList seen, expected;
        for (int n = 1; n <= legs; ++n) // the progress rounded half to even
            expected << u"ALF%1 %2"_s.arg(n * 100).arg(std::nearbyint(n * 100.0 / legs));
        const auto checkShown = [&](const QString& when) {
            for (const QString& name : notShown(panel, {label, bar}))
                seen << u"%1 not shown %2 (%3)"_s.arg(name, when, label->text());
        };
        fx->server.on(u"SetaSTP"_s, [&](ScriptedServer::Call&) {
            seen << u"%1 %2"_s.arg(label->text()).arg(bar->value());
            checkShown(u"at its start"_s);
            return ScriptedServer::ok();
        });
        // Fires within each event dispatch of the run, after the pending redraws.
        QTimer dispatch;
        int dispatches = 0;
        connect(&dispatch, &QTimer::timeout, this, [&] {
            if (panel->isVisible() && label->isVisible()) {
                ++dispatches;
                checkShown(u"at a dispatch"_s);
            }
        });
        dispatch.start(0);
        QTest::mouseClick(screen->sbtPreview, Qt::LeftButton);
        dispatch.stop();
        QCOMPARE(seen, expected);
        QCOMPARE(dispatches, legs - 1); // legs 2 on start with the label of the leg before
        QCOMPARE(fx->dialogs->calls(), QStringList{u"showPreview"_s});
    }

    void serviceLinesRedrawOnlyThePanel_data()
    {
        QTest::addColumn<qint64>("stepMs");
        QTest::addColumn<int>("minLabelPaints");
        QTest::addColumn<int>("maxLabelPaints");
        // Every line a frame apart: each is drawn, and only the label with it.
        QTest::newRow("a frame per line") << qint64(PaintPacer::frameMs) << 3 * 40 << 3 * 40 + 8;
        // All lines within one frame: drawn once per leg, at its event dispatch.
        QTest::newRow("one frame") << qint64(0) << 1 << 3 + 4;
    }

    void serviceLinesRedrawOnlyThePanel()
    {
        QFETCH(qint64, stepMs);
        QFETCH(int, minLabelPaints);
        QFETCH(int, maxLabelPaints);
        serveLegs(3, 40);
        clockSteps(stepMs);
        PaintCounter form(screen);
        PaintCounter label(screen->findChild<QLabel*>(u"lblVoo"_s));
        QTest::mouseClick(screen->sbtPreview, Qt::LeftButton);
        QCOMPARE(screen->logic().cdsTrabRelatorio.recordCount(), 3);
        QVERIFY2(label.count >= minLabelPaints && label.count <= maxLabelPaints,
                 qPrintable(QString::number(label.count)));
        // Showing the panel and the clean-up redraw the screen; no service line does.
        QVERIFY2(form.count <= 5, qPrintable(QString::number(form.count)));
    }
};

QTEST_MAIN(TestBusyPanel)
#include "tst_busypanel.moc"
