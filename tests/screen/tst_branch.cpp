#include "ScreenFixture.h"

#include "dataset/ClientDataset.h"
#include "screen/TfrmPlanoAbast.h"
#include "widgets/PesquisaDialog.h"
#include "widgets/TBtnPesquisa.h"
#include "widgets/TDBGrid.h"
#include "widgets/TDataSource.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

// The branch code and its panel: case and 4-character form, the lookup in FILIAL, the
// change and exit rules, the lookup list; and the reference date's exit.
class TestBranch : public QObject
{
    Q_OBJECT

    ScreenFixture* fx = nullptr;
    TfrmPlanoAbast* screen = nullptr;
    QLineEdit* code = nullptr;
    QLineEdit* name = nullptr;
    TDBGrid* grid = nullptr;

    void typeCode(const QString& text)
    {
        code->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), code);
        code->selectAll();
        QTest::keyClick(code, Qt::Key_Backspace);
        QTest::keyClicks(code, text);
    }
    // Leaves the code field, and with it the branch panel, for the date entry.
    void leaveToDate()
    {
        QWidget* date = screen->findChild<QWidget*>(u"depDataRef"_s);
        QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(10, 10));
        QApplication::processEvents();
    }
    QStringList companyCalls()
    {
        QStringList out;
        for (const auto& c : fx->server.calls(u"GetCompanhia"_s))
            out << c.args.value(0).toString() + u"|"_s + c.args.value(1).toString() + u"|"_s +
                       c.args.value(2).toString();
        return out;
    }

private Q_SLOTS:
    void init()
    {
        fx = new ScreenFixture;
        screen = fx->open();
        QVERIFY(screen);
        code = screen->findChild<QLineEdit*>(u"medCdFilial"_s);
        name = screen->findChild<QLineEdit*>(u"edtNmFilial"_s);
        grid = screen->findChild<TDBGrid*>(u"dbgCompanhia"_s);
        // The first activation looked the host's branch up and loaded its companies.
        QCOMPARE(code->text(), u"0001"_s);
        QCOMPARE(name->text(), u"São Paulo - Guarulhos"_s);
        QCOMPARE(grid->model()->rowCount(), 5);
        QVERIFY(fx->messages->texts().isEmpty());
        fx->server.clearCalls();
    }
    void cleanup()
    {
        delete fx;
        fx = nullptr;
    }

    void lowerCaseCodeTakesItsFullForm()
    {
        typeCode(u"ab"_s);
        QCOMPARE(code->text(), u"AB"_s);        // shown in upper case while typed
        QCOMPARE(name->text(), QString());      // the change rule cleared the name
        QCOMPARE(grid->model()->rowCount(), 0); // and closed the list
        leaveToDate();
        QCOMPARE(code->text(), u"00AB"_s);
        QCOMPARE(name->text(), u"Base de Teste"_s);
        QCOMPARE(companyCalls(), QStringList{u"N|N|00AB"_s});
        QCOMPARE(grid->model()->rowCount(), 5);
        QVERIFY(fx->messages->texts().isEmpty());
        // Only letters and digits, at most four.
        typeCode(u"x-1y2z"_s);
        QCOMPARE(code->text(), u"X1Y2"_s);
    }

    void unknownBranch()
    {
        typeCode(u"9"_s);
        leaveToDate();
        QCOMPARE(fx->messages->errors(), QStringList{u"Filial não cadastrada."_s});
        QCOMPARE(code->text(), u"0009"_s);
        QCOMPARE(name->text(), QString());
        QCOMPARE(grid->model()->rowCount(), 0);
        QVERIFY(companyCalls().isEmpty());
        QTRY_COMPARE(QApplication::focusWidget(), code);
    }

    void tabOutOfTheForm_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<bool>("backInCode");
        QTest::newRow("known") << u"2"_s << u"0002"_s << QStringList() << false;
        QTest::newRow("unknown") << u"9"_s << u"0009"_s << QStringList{u"Filial não cadastrada."_s}
                                 << true;
        QTest::newRow("blank") << QString() << QString()
                               << QStringList{u"Filial deve ser informada."_s} << true;
    }

    // The code field is the last control of the form: Tab goes on through the child window's
    // frame to the report box, and that leaves the field and its panel like any other move.
    void tabOutOfTheForm()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QStringList, errors);
        QFETCH(bool, backInCode);
        typeCode(typed);
        QTest::keyClick(code, Qt::Key_Tab);
        QApplication::processEvents();
        QCOMPARE(code->text(), shown);
        QCOMPARE(fx->messages->errors(), errors);
        QCOMPARE(companyCalls().size(), typed == u"9"_s ? 0 : 1);
        if (backInCode)
            QTRY_COMPARE(QApplication::focusWidget(), code);
        else
            QCOMPARE(QApplication::focusWidget(), screen->cbbReportNames);
    }

    void blankCodeLeavingThePanel()
    {
        typeCode(QString());
        QCOMPARE(code->text(), QString());
        leaveToDate();
        // The field's exit loads the list for the blank code without a word; then the
        // panel's exit asks for the branch and puts the focus back.
        QCOMPARE(companyCalls(), QStringList{u"N|N|"_s});
        QCOMPARE(fx->messages->errors(), QStringList{u"Filial deve ser informada."_s});
        QTRY_COMPARE(QApplication::focusWidget(), code);
    }

    void lookupList_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("pickedCode");
        QTest::addColumn<QString>("pickedName");
        QTest::addColumn<int>("gridRows");
        QTest::newRow("another branch") << 2 << u"0003"_s << u"Brasília"_s << 0;
        QTest::newRow("the same branch") << 0 << u"0001"_s << u"São Paulo - Guarulhos"_s << 5;
    }

    void lookupList()
    {
        QFETCH(int, row);
        QFETCH(QString, pickedCode);
        QFETCH(QString, pickedName);
        QFETCH(int, gridRows);
        typeCode(u"0002"_s); // whatever the field holds, the list shows every branch
        leaveToDate();
        typeCode(u"0001"_s);
        leaveToDate();
        code->setFocus();
        QStringList listed;
        QTimer::singleShot(50, this, [&] {
            auto* list = qobject_cast<PesquisaDialog*>(QApplication::activeModalWidget());
            if (!list) {
                listed << u"no list"_s;
                if (QWidget* modal = QApplication::activeModalWidget())
                    modal->close();
                return;
            }
            for (int r = 0; r < list->model()->rowCount(); ++r)
                listed << list->model()->fieldValue(r, u"CDFILIAL"_s).toString();
            QTableView* view = list->view();
            view->setFocus();
            QTest::keyClick(view, Qt::Key_Home);
            for (int r = 0; r < row; ++r)
                QTest::keyClick(view, Qt::Key_Down);
            QTest::keyClick(view, Qt::Key_Return);
            if (list->isVisible()) {
                listed << u"not picked"_s;
                list->reject();
            }
        });
        QTest::mouseClick(screen->findChild<TBtnPesquisa*>(u"btpFilial"_s), Qt::LeftButton);
        QCOMPARE(listed, (QStringList{u"0001"_s, u"0002"_s, u"0003"_s, u"00AB"_s}));
        QCOMPARE(code->text(), pickedCode);
        QCOMPARE(name->text(), pickedName);
        QCOMPARE(grid->model()->rowCount(), gridRows);
        QTRY_COMPARE(QApplication::focusWidget(), code);
        leaveToDate(); // leaving the field loads the list for the picked branch
        QCOMPARE(grid->model()->rowCount(), 5);
        QCOMPARE(companyCalls().last(), u"N|N|"_s + pickedCode);
    }

    void invalidDateOnExit()
    {
        auto* date = screen->findChild<QLineEdit*>(u"depDataRef"_s);
        date->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), date);
        date->selectAll();
        QTest::keyClick(date, Qt::Key_Backspace);
        QTest::keyClicks(date, u"31022024"_s);
        QTest::mouseClick(screen->findChild<QWidget*>(u"chbregular"_s), Qt::LeftButton, {},
                          QPoint(6, 8));
        QCOMPARE(fx->messages->errors(), QStringList{u"Data inválida."_s});
    }
};

QTEST_MAIN(TestBranch)
#include "tst_branch.moc"
