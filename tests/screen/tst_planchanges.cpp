#include "ScreenFixture.h"

#include "plan/PlanHistory.h"
#include "screen/ScreenLifecycle.h"
#include "screen/TfrmPlanoAbast.h"
#include "widgets/TButtonFlat.h"
#include "widgets/TDBGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The plan screen and its plan history: the plans saved are recorded, and the report
// "Alterações do Plano" compares the plan with the last one of its branch, day and selection.
class TestPlanChangesScreen : public QObject
{
    Q_OBJECT

    ScreenFixture* fx = nullptr;
    TfrmPlanoAbast* screen = nullptr;
    QTemporaryDir dir;

    int recorded() const { return PlanHistory(PlanHistory::fileIn(dir.path())).count(); }
    void serves(double quantity)
    {
        Packets::PlanRow row{u"A1"_s, u"100"_s, u"GRU1"_s, u"S01"_s, u"Café da manhã"_s};
        row.qtAtuaProRel = quantity;
        fx->server.reply(u"GetRelPlanoVoo"_s, ScriptedServer::okPacket(Packets::planRows({row})));
    }
    // Saves the report of that name; returns the file's text.
    QString save(const QString& report, const QString& file)
    {
        screen->cbbReportNames->setCurrentIndex(screen->cbbReportNames->findText(report));
        fx->dialogs->setOutputFile(dir.filePath(file));
        QTest::mouseClick(screen->sbtSalvarComo, Qt::LeftButton);
        QFile in(dir.filePath(file));
        return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
    }
    QString plan() { return save(u"Plano de Abastecimento Global"_s, u"plano.csv"_s); }
    QString changes() { return save(u"Alterações do Plano"_s, u"alteracoes.csv"_s); }

private Q_SLOTS:
    void init()
    {
        QVERIFY(dir.isValid());
        QFile::remove(PlanHistory::fileIn(dir.path()));
        planSettings.historyFolder = dir.path();
        fx = new ScreenFixture;
        screen = fx->open();
        QVERIFY(screen);
        auto* grid = screen->findChild<TDBGrid*>(u"dbgCompanhia"_s);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(0, 0)).center());
        serves(120);
    }
    void cleanup()
    {
        delete fx;
        fx = nullptr;
        planSettings.historyFolder = QString();
    }

    // The changes report sorts before the plan, yet the screen opens on the plan.
    void opensOnThePlan()
    {
        QComboBox* names = screen->cbbReportNames;
        QVERIFY(names->findText(u"Alterações do Plano"_s) <
                names->findText(u"Plano de Abastecimento Global"_s));
        QCOMPARE(names->currentText(), u"Plano de Abastecimento Global"_s);
    }

    void changesSinceTheLastPlanSaved()
    {
        QVERIFY(changes().contains(u"Não há plano anterior"_s));
        QCOMPARE(recorded(), 0); // the changes report is no plan
        QVERIFY(!plan().isEmpty());
        QCOMPARE(recorded(), 1);
        QVERIFY(changes().contains(u"Nenhuma alteração em relação ao plano gravado em"_s));

        serves(125.5);
        const QString text = changes();
        QVERIFY2(text.contains(u"Quantidade alterada"_s) && text.contains(u"S01"_s) &&
                     text.contains(u"+5.5"_s),
                 qPrintable(text));
        QCOMPARE(recorded(), 1);

        // Another selection: not compared with the plan of the first.
        QCheckBox* box = screen->findChild<QCheckBox*>(u"chbmiscelanea"_s);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        QVERIFY(changes().contains(u"outros critérios (serviços)"_s));
        QVERIFY(fx->messages->errors().isEmpty());
    }
};

QTEST_MAIN(TestPlanChangesScreen)
#include "tst_planchanges.moc"
