#include "ScreenFixture.h"

#include "dataset/ClientDataset.h"
#include "screen/TfrmPlanoAbast.h"

#include <QCheckBox>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The periodicity and service boxes driven by clicks: "Todas" and "Diária" govern the
// weekdays, and each service box's flag follows it.
class TestSelections : public QObject
{
    Q_OBJECT

    ScreenFixture* fx = nullptr;
    TfrmPlanoAbast* screen = nullptr;

    QCheckBox* box(const QString& name) { return screen->findChild<QCheckBox*>(name); }
    void click(const QString& name)
    {
        QCheckBox* b = box(name);
        QVERIFY2(b->isEnabled(), qPrintable(name));
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    }
    // "checked/enabled" of the nine periodicity boxes, as one line: T/t checked, -/x enabled.
    QString periodicity()
    {
        QString out;
        for (const char* name : {"chbtodas", "chbdiaria", "chbdom", "chbseg", "chbter", "chbqua",
                                 "chbqui", "chbsex", "chbsab"}) {
            QCheckBox* b = box(QString::fromLatin1(name));
            out += b->isChecked() ? (b->isEnabled() ? u'X' : u'x') : (b->isEnabled() ? u'-' : u'.');
        }
        return out;
    }
    QList<int> tags()
    {
        QList<int> out;
        for (const char* name : {"chbrefeicao", "chbmiscelanea", "chbhanding", "chbManuseio"})
            out << box(QString::fromLatin1(name))->property("Tag").toInt();
        return out;
    }

    void pickFirstCompany()
    {
        ClientDataset& cds = screen->logic().cdsCompanhia;
        cds.first();
        cds.edit();
        cds.setValue(u"IDCHECK"_s, u"S"_s);
        cds.post();
    }

private Q_SLOTS:
    void init()
    {
        fx = new ScreenFixture;
        screen = fx->open();
        QVERIFY(screen);
    }
    void cleanup()
    {
        delete fx;
        fx = nullptr;
    }

    // X checked and enabled, x checked and disabled, - unchecked and enabled, . neither.
    void periodicityBoxes()
    {
        QCOMPARE(periodicity(), u"X........"_s);
        click(u"chbtodas"_s);
        QCOMPARE(periodicity(), u"---------"_s);
        click(u"chbseg"_s);
        click(u"chbsab"_s);
        QCOMPARE(periodicity(), u"---X----X"_s);
        click(u"chbdiaria"_s); // unchecks the weekdays and locks them with "Todas"
        QCOMPARE(periodicity(), u".X......."_s);
        click(u"chbdiaria"_s);
        QCOMPARE(periodicity(), u"---------"_s);
        click(u"chbqua"_s);
        click(u"chbtodas"_s);
        QCOMPARE(periodicity(), u"X........"_s);
        // What the run sends for it.
        pickFirstCompany();
        QCOMPARE(screen->logic().criteria.ValidaCriterios().stPeriodo, u"_______"_s);
    }

    void periodicityMask_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("mask");
        QTest::newRow("todas") << QStringList() << u"_______"_s;
        QTest::newRow("diaria") << QStringList{u"chbtodas"_s, u"chbdiaria"_s} << u"1111111"_s;
        QTest::newRow("sabado") << QStringList{u"chbtodas"_s, u"chbsab"_s} << u"______2"_s;
        QTest::newRow("seg e qua")
            << QStringList{u"chbtodas"_s, u"chbseg"_s, u"chbqua"_s} << u"_2_2___"_s;
    }

    void periodicityMask()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QString, mask);
        for (const QString& name : clicks)
            click(name);
        pickFirstCompany(); // so that the checks reach the periodicity
        QCOMPARE(screen->logic().criteria.ValidaCriterios().stPeriodo, mask);
    }

    void serviceFlags()
    {
        QCOMPARE(tags(), (QList<int>{1, 2, 3, 5}));
        click(u"chbrefeicao"_s);
        click(u"chbmiscelanea"_s);
        click(u"chbhanding"_s);
        click(u"chbManuseio"_s);
        QCOMPARE(tags(), (QList<int>{0, 0, 0, 0}));
        click(u"chbhanding"_s);
        QCOMPARE(tags(), (QList<int>{0, 0, 3, 0}));
        // Space on a focused box is a change too.
        box(u"chbManuseio"_s)->setFocus();
        QTest::keyClick(box(u"chbManuseio"_s), Qt::Key_Space);
        QCOMPARE(tags(), (QList<int>{0, 0, 3, 5}));
    }

    // The other boxes are left alone by the periodicity and service handlers.
    void othersUntouched()
    {
        click(u"chbtodas"_s);
        click(u"chbrefeicao"_s);
        for (const char* name : {"chbnacional", "chbinternacional", "chbregular", "chbextras"})
            QVERIFY(box(QString::fromLatin1(name))->isChecked());
    }
};

QTEST_MAIN(TestSelections)
#include "tst_selections.moc"
