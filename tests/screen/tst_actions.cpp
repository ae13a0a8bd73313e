#include "ScreenFixture.h"

#include "host/Zelkor.h"
#include "plan/PlanRunState.h"
#include "screen/ScreenLifecycle.h"
#include "screen/TfrmPlanoAbast.h"
#include "widgets/TButtonFlat.h"
#include "widgets/TDBGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

// The report actions: the branch and date checks in their order, then the base action.
class TestActions : public QObject
{
    Q_OBJECT

    ScreenFixture* fx = nullptr;
    TfrmPlanoAbast* screen = nullptr;
    QLineEdit* code = nullptr;
    QLineEdit* date = nullptr;

    void clearField(QLineEdit* field)
    {
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
    }
    // A flat button takes no focus: the entry that holds it keeps it.
    void press(TButtonFlat* button) { QTest::mouseClick(button, Qt::LeftButton); }
    void pickFirstCompany()
    {
        auto* grid = screen->findChild<TDBGrid*>(u"dbgCompanhia"_s);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(0, 0)).center());
    }

private Q_SLOTS:
    void init()
    {
        fx = new ScreenFixture;
        screen = fx->open();
        QVERIFY(screen);
        code = screen->findChild<QLineEdit*>(u"medCdFilial"_s);
        date = screen->findChild<QLineEdit*>(u"depDataRef"_s);
        QVERIFY(screen->cbbReportNames->count() > 0);
        fx->messages->clear();
        fx->server.clearCalls();
    }
    void cleanup()
    {
        delete fx;
        fx = nullptr;
    }

    // Blank branch and date: only the branch is asked for; the date is never looked at.
    void printWithBlankBranchAndDate()
    {
        clearField(date);
        clearField(code);
        press(screen->sbtPrint);
        QCOMPARE(fx->messages->texts(), QStringList{u"Filial deve ser informada."_s});
        QVERIFY(fx->dialogs->calls().isEmpty());
        QVERIFY(fx->server.calls(u"GetVooTrecho"_s).isEmpty());
        QCOMPARE(QApplication::focusWidget(), code);
    }

    void unknownBranchAndBlankDate_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("print") << u"sbtPrint"_s;
        QTest::newRow("preview") << u"sbtPreview"_s;
        QTest::newRow("save as") << u"sbtSalvarComo"_s;
        QTest::newRow("report edit") << u"sbtReportEdit"_s;
    }

    // The very first check fails, for every action.
    void unknownBranchAndBlankDate()
    {
        QFETCH(QString, action);
        clearField(date);
        clearField(code);
        QTest::keyClicks(code, u"9"_s);
        press(screen->findChild<TButtonFlat*>(action));
        QCOMPARE(fx->messages->texts(), QStringList{u"Filial não cadastrada."_s});
        QCOMPARE(code->text(), u"0009"_s);
        QVERIFY(fx->dialogs->calls().isEmpty());
    }

    void blankDate()
    {
        clearField(date);
        press(screen->sbtPreview);
        QCOMPARE(fx->messages->texts(), QStringList{u"Data referência deve ser informada."_s});
        QCOMPARE(QApplication::focusWidget(), date);
        QVERIFY(fx->dialogs->calls().isEmpty());
    }

    // Report edit passes blank entries and hands over to the base action: the designer.
    // (A host without a current branch: the first activation loaded the companies for the
    // blank code.)
    void reportEditWithBlankBranchAndDate()
    {
        delete fx;
        fx = new ScreenFixture;
        Zelkor::environment().filiProc = QString();
        screen = fx->open();
        code = screen->findChild<QLineEdit*>(u"medCdFilial"_s);
        date = screen->findChild<QLineEdit*>(u"depDataRef"_s);
        QCOMPARE(code->text(), QString());
        pickFirstCompany();
        clearField(date);
        press(screen->sbtReportEdit);
        QCOMPARE(fx->messages->texts().join(u"; "_s), QString());
        QCOMPARE(fx->dialogs->calls(), QStringList{u"runDesigner"_s});
        QCOMPARE(fx->server.calls(u"GetVooTrecho"_s).value(0).args.value(3), QVariant(QString()));
    }

    // With a valid branch and date the base preview runs, and the plan is generated when
    // the report engine asks for its query parameters.
    void previewRunsThePlan()
    {
        pickFirstCompany();
        press(screen->sbtPreview);
        QCOMPARE(fx->messages->texts().join(u"; "_s), QString());
        QCOMPARE(fx->dialogs->calls(), QStringList{u"showPreview"_s});
        const auto legs = fx->server.calls(u"GetVooTrecho"_s);
        QCOMPARE(legs.size(), 1);
        QCOMPARE(legs.first().args, (QVariantList{u"_A1"_s, u"%"_s, u"_______"_s, u"0001"_s}));
        QCOMPARE(screen->logic().cdsTrabRelatorio.recordCount(), 1);
        // The busy panel is gone again and the base controls are back.
        QVERIFY(screen->findChild<QWidget*>(u"panAnim"_s)->isHidden());
        QVERIFY(screen->cbbReportNames->isEnabled());
        QVERIFY(screen->panMenu->isEnabled());
    }

    // While the run walks the legs the busy panel shows the leg, the progress and
    // "Cancelar"; a click on it ends the run at the start of the next leg, silently.
    void busyPanelAndCancel()
    {
        pickFirstCompany();
        fx->server.reply(u"GetVooTrecho"_s,
                         ScriptedServer::okPacket(Packets::legs(
                             {{u"A1"_s, u"ALF"_s, u"100"_s, u"GRU1"_s, u"1111111"_s},
                              {u"A1"_s, u"ALF"_s, u"200"_s, u"GRU1"_s, u"1111111"_s},
                              {u"A1"_s, u"ALF"_s, u"300"_s, u"GRU1"_s, u"1111111"_s}})));
        QStringList seen;
        auto* panAnim = screen->findChild<QWidget*>(u"panAnim"_s);
        auto* cancel = screen->findChild<TButtonFlat*>(u"sbtCancelPV"_s);
        auto* grid = screen->findChild<TDBGrid*>(u"dbgCompanhia"_s);
        fx->server.on(u"GetRelPlanoVoo"_s, [&](ScriptedServer::Call&) {
            const QString leg = screen->findChild<QLabel*>(u"lblVoo"_s)->text();
            // The grid keeps showing the whole list while the run narrows it.
            seen << u"%1 %2 %3 %4 %5 %6"_s.arg(leg)
                        .arg(panAnim->isVisible())
                        .arg(panAnim->height())
                        .arg(cancel->isVisible())
                        .arg(screen->cbbReportNames->isEnabled())
                        .arg(grid->model()->rowCount());
            if (leg == u"ALF200"_s)
                QTest::mouseClick(cancel, Qt::LeftButton);
            return ScriptedServer::okPacket(
                Packets::planRows({{u"A1"_s, leg.mid(3), u"GRU1"_s, u"S01"_s, u"Café"_s}}));
        });
        press(screen->sbtPreview);
        QCOMPARE(seen, (QStringList{u"ALF100 1 137 1 0 5"_s, u"ALF200 1 137 1 0 5"_s}));
        QCOMPARE(grid->model()->rowCount(), 5);
        QCOMPARE(fx->messages->texts(), QStringList()); // a cancel shows nothing
        QVERIFY(fx->dialogs->calls().isEmpty());
        QVERIFY(boCancela);
        QCOMPARE(screen->logic().cdsTrabRelatorio.recordCount(), 2);
        QVERIFY(panAnim->isHidden());
        QCOMPARE(panAnim->height(), 106);
        QVERIFY(screen->cbbReportNames->isEnabled());
    }

    // The window closed while the run works (its close button, or the host closing every
    // child window): the screen stays until the action has ended, then closes as usual.
    void closingWhileTheRunWorks()
    {
        pickFirstCompany();
        fx->server.reply(u"GetVooTrecho"_s,
                         ScriptedServer::okPacket(Packets::legs(
                             {{u"A1"_s, u"ALF"_s, u"100"_s, u"GRU1"_s, u"1111111"_s},
                              {u"A1"_s, u"ALF"_s, u"200"_s, u"GRU1"_s, u"1111111"_s}})));
        bool asked = false;
        bool refused = false;
        int leg = 0;
        fx->server.on(u"GetRelPlanoVoo"_s, [&](ScriptedServer::Call&) {
            // Seen at the start of the next leg, where the run lets events through.
            if (!std::exchange(asked, true))
                QTimer::singleShot(0, screen, [&] { refused = !screen->subWindow()->close(); });
            return ScriptedServer::okPacket(Packets::planRows(
                {{u"A1"_s, QString::number(++leg * 100), u"GRU1"_s, u"S01"_s, u"Café"_s}}));
        });
        press(screen->sbtPreview);
        QVERIFY(refused);
        QCOMPARE(fx->messages->texts(), QStringList());
        QCOMPARE(fx->dialogs->calls(), QStringList{u"showPreview"_s});
        QCOMPARE(screen->logic().cdsTrabRelatorio.recordCount(), 2);
        QVERIFY(boStCriado);
        QVERIFY(screen->subWindow()->close());
        QTRY_VERIFY(frmPlanoAbast.isNull());
        QVERIFY(!boStCriado);
    }

    // A code typed and not yet left passes the checks (its 4-character form and name are
    // written); its company list stays closed, so the run finds no company.
    void printWithACodeStillBeingTyped()
    {
        clearField(code);
        QTest::keyClicks(code, u"2"_s);
        press(screen->sbtPrint);
        QCOMPARE(code->text(), u"0002"_s);
        QCOMPARE(screen->findChild<QLineEdit*>(u"edtNmFilial"_s)->text(),
                 u"Rio de Janeiro - Galeão"_s);
        QCOMPARE(fx->messages->texts(), QStringList{u"Companhia deve ser informada."_s});
        QVERIFY(fx->server.calls(u"GetVooTrecho"_s).isEmpty());
        QCOMPARE(QApplication::focusWidget(), code);
    }
};

QTEST_MAIN(TestActions)
#include "tst_actions.moc"
