#include "ScreenFixture.h"

#include "companies/CompanyList.h"
#include "host/Zelkor.h"
#include "rpc/Transport.h"
#include "screen/ScreenLifecycle.h"
#include "screen/TfrmPlanoAbast.h"
#include "widgets/BusyCursor.h"
#include "widgets/Showavi.h"
#include "widgets/TDBGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The module's entry and the screen's life: creation, first and later activations, close
// and reopening, with the host's branch settings.
class TestLifecycle : public QObject
{
    Q_OBJECT

    ScreenFixture* fx = nullptr;

    static QString text(TfrmPlanoAbast* s, const char* name)
    {
        return s->findChild<QLineEdit*>(QString::fromLatin1(name))->text();
    }
    int screensInArea()
    {
        int n = 0;
        for (QMdiSubWindow* sub : fx->mdiArea->subWindowList())
            n += qobject_cast<TfrmPlanoAbast*>(sub->widget()) ? 1 : 0;
        return n;
    }
    // Moves the activation to another child window and back to the screen.
    void reactivate(TfrmPlanoAbast* screen)
    {
        QWidget* other = fx->otherChild();
        fx->mdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(other->parentWidget()));
        QApplication::processEvents();
        fx->mdiArea->setActiveSubWindow(screen->subWindow());
        QApplication::processEvents();
    }

private Q_SLOTS:
    void init()
    {
        boTodos = false;
        fx = new ScreenFixture;
        TfrmPlanoAbast::setToday([] { return QDate(2024, 3, 5); });
    }
    void cleanup()
    {
        delete fx;
        fx = nullptr;
        TfrmPlanoAbast::setToday(nullptr);
    }

    void entryTwiceGivesOneScreenInNormalState()
    {
        TfrmPlanoAbast* first = fx->open();
        QVERIFY(first);
        QVERIFY(boStCriado);
        QVERIFY(!boPrimVez);
        first->subWindow()->showMinimized();
        QApplication::processEvents();
        TfrmPlanoAbast* second = fx->open();
        QCOMPARE(second, first);
        QCOMPARE(screensInArea(), 1);
        QVERIFY(!(first->subWindow()->windowState() & Qt::WindowMinimized));
        QVERIFY(first->isVisible());
        QCOMPARE(fx->connections, 1);
        QCOMPARE(fx->server.calls(u"PrxCodigo"_s).size(), 1);
        QVERIFY(!BusyCursor::isBusy());
        // Creation, then the first activation, in the order of the calls.
        QCOMPARE(fx->server.methods(), (QStringList{u"GetCompanhia"_s, u"PrxCodigo"_s,
                                                    u"GetCompanhia"_s, u"GetCountClasse"_s}));
        QCOMPARE(fx->server.calls().first().args,
                 (QVariantList{QString(), QString(), QString()})); // the branch still blank
        QCOMPARE(text(first, "depDataRef"), u"05/03/2024"_s);
        QCOMPARE(text(first, "medCdFilial"), u"0001"_s);
        QCOMPARE(first->logic().cdsTrabRelatorio.fieldCount(), 2 * 5 + 17);
    }

    void closeAndReopen()
    {
        TfrmPlanoAbast* first = fx->open();
        auto* grid = first->findChild<TDBGrid*>(u"dbgCompanhia"_s);
        QHeaderView* header = grid->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
        QCOMPARE(boTodos, true);
        first->findChild<QLineEdit*>(u"depDataRef"_s)->clear();
        fx->closeScreen();
        QVERIFY(!boStCriado);
        QVERIFY(frmPlanoAbast.isNull());

        TfrmPlanoAbast::setToday([] { return QDate(2024, 3, 6); });
        TfrmPlanoAbast* second = fx->open();
        QVERIFY(second);
        QCOMPARE(screensInArea(), 1);
        QCOMPARE(fx->connections, 2); // connected again
        QCOMPARE(fx->server.calls(u"PrxCodigo"_s).size(), 2);
        QCOMPARE(text(second, "depDataRef"), u"06/03/2024"_s);
        QCOMPARE(text(second, "medCdFilial"), u"0001"_s);
        QCOMPARE(boTodos, true); // module state outlives the screen
        QCOMPARE(ScreenFixture::picks(second).first(), u"ALFA LINHAS=N"_s);
    }

    // Until the first-activation work completes, every activation tries it again.
    void hostBranchAbsentFromFilial()
    {
        Zelkor::environment().filiProc = u"0009"_s;
        TfrmPlanoAbast* screen = fx->open();
        QCOMPARE(fx->messages->errors(), QStringList{u"Filial não cadastrada."_s});
        QVERIFY(boPrimVez);
        QCOMPARE(QApplication::focusWidget(), screen->findChild<QWidget*>(u"medCdFilial"_s));
        reactivate(screen);
        QCOMPARE(fx->messages->errors().size(), 2);
        QCOMPARE(fx->server.calls(u"PrxCodigo"_s).size(), 2);
        fx->addBranch(u"0009"_s, u"Nova Filial"_s);
        reactivate(screen);
        QCOMPARE(fx->messages->errors().size(), 2);
        QVERIFY(!boPrimVez);
        QCOMPARE(text(screen, "edtNmFilial"), u"Nova Filial"_s);
        reactivate(screen);
        QCOMPARE(fx->server.calls(u"PrxCodigo"_s).size(), 3);
        QCOMPARE(fx->server.calls(u"GetCountClasse"_s).size(), 1);
    }

    void moduFiliLocksTheBranchOnEveryActivation()
    {
        Zelkor::environment().moduFili = true;
        TfrmPlanoAbast* screen = fx->open();
        auto enabled = [&] {
            return QList<bool>{screen->findChild<QLabel*>(u"lblFilial"_s)->isEnabled(),
                               screen->findChild<QWidget*>(u"medCdFilial"_s)->isEnabled(),
                               screen->findChild<QWidget*>(u"btpFilial"_s)->isEnabled()};
        };
        QCOMPARE(enabled(), (QList<bool>{false, false, false}));
        QCOMPARE(text(screen, "medCdFilial"), u"0001"_s);
        QCOMPARE(text(screen, "edtNmFilial"), u"São Paulo - Guarulhos"_s);
        Zelkor::environment().moduFili = false;
        reactivate(screen);
        QCOMPARE(enabled(), (QList<bool>{true, true, true}));
        Zelkor::environment().moduFili = true;
        reactivate(screen);
        QCOMPARE(enabled(), (QList<bool>{false, false, false}));
    }

    // No server: the creation's failure is reported, the screen stays, and its activations
    // skip the first-activation work.
    void connectionFailsAtCreation()
    {
        registerEmbeddedTransport(nullptr);
        TfrmPlanoAbast* screen = fx->open();
        QVERIFY(screen);
        QVERIFY(boStCriado);
        QVERIFY(!boPrimVez);
        QCOMPARE(fx->messages->errors().size(), 1);
        QCOMPARE(ShowAviDepth(), 0);
        QVERIFY(!BusyCursor::isBusy());
        QCOMPARE(text(screen, "medCdFilial"), QString());
        QVERIFY(fx->server.calls().isEmpty());
    }
};

QTEST_MAIN(TestLifecycle)
#include "tst_lifecycle.moc"
