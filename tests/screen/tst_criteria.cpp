#include "ScreenFixture.h"

#include "dataset/ClientDataset.h"
#include "plan/RememberedCriteria.h"
#include "screen/PlanScreenDriver.h"
#include "screen/ScreenLifecycle.h"
#include "screen/TfrmPlanoAbast.h"

#include <QComboBox>
#include <QFile>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// LembrarCriterios: off, the screen opens as it always did; on, it opens with the criteria
// of the last plan generated, each one only where it still holds.
class TestCriteria : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file; // the user's settings file
    ScreenFixture* fx = nullptr;

    // The screen's criteria in one line: checked boxes | picked companies | report.
    static QString criteria(TfrmPlanoAbast* screen)
    {
        const std::unique_ptr<PlanScreenDriver> driver = screen->driver();
        const RememberedCriteria now = RememberedCriteria::of(*screen, screen->logic().cdsCompanhia,
                                                              driver->reportBox()->currentText());
        QStringList boxes;
        for (const Chb box : now.checkedBoxes)
            boxes << RememberedCriteria::nameOf(box);
        return boxes.join(u',') + u" | "_s + now.companies.join(u',') + u" | "_s + now.report;
    }
    // Criteria a planner may have generated with: none of them the screen's defaults.
    static RememberedCriteria planners()
    {
        RememberedCriteria c;
        c.checkedBoxes = {Chb::chbinternacional, Chb::chbextras, Chb::chbrefeicao,
                          Chb::chbhanding,       Chb::chbseg,    Chb::chbsab};
        c.companies = {u"B2"_s, u"D4"_s};
        c.report = u"Resumo de Produção"_s;
        return c;
    }

    static void pickFirstCompany(TfrmPlanoAbast* screen)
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
        QVERIFY(m_dir.isValid());
        m_file = m_dir.filePath(u"kivhost.ini"_s);
        QFile::remove(m_file);
        planSettings.criteriaFile = m_file;
        planSettings.rememberCriteria = false;
        fx = new ScreenFixture;
    }
    void cleanup()
    {
        delete fx;
        fx = nullptr;
        planSettings.rememberCriteria = false;
        planSettings.criteriaFile = QString();
    }

    // Off: remembered criteria are neither used nor written.
    void offOpensWithTheDefaults()
    {
        const QString defaults = criteria(fx->open());
        fx->closeScreen();
        planners().save(m_file);
        const QByteArray saved = [&] {
            QFile f(m_file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();

        TfrmPlanoAbast* screen = fx->open();
        QCOMPARE(criteria(screen), defaults);
        pickFirstCompany(screen);
        screen->sbtSalvarComoClick(screen);
        QCOMPARE(fx->server.calls(u"GetVooTrecho"_s).size(), 1); // a plan was generated
        QFile f(m_file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), saved);
        QCOMPARE(fx->messages->texts(), QStringList());
    }

    // On: the criteria of the last plan generated come back with a new screen.
    void onReopensWithTheLastCriteria()
    {
        planSettings.rememberCriteria = true;
        planners().save(m_file);
        TfrmPlanoAbast* screen = fx->open();
        QCOMPARE(criteria(screen),
                 u"internacional,extras,refeicao,handling,seg,sab | B2,D4 | Resumo de Produção"_s);
        QCOMPARE(fx->messages->texts(), QStringList());

        // Generating keeps what the screen holds for the next one.
        screen->setChecked(Chb::chbsab, false);
        screen->setChecked(Chb::chbextras, false);
        screen->setChecked(Chb::chbregular, true);
        const QString generated = criteria(screen);
        screen->sbtSalvarComoClick(screen);
        fx->closeScreen();
        QCOMPARE(criteria(fx->open()), generated);
    }

    // A company the branch no longer serves is dropped, with one notice naming it.
    void companyNoLongerServed()
    {
        const QString firstReport = [&] {
            TfrmPlanoAbast* plain = fx->open();
            const QString name = plain->driver()->reportBox()->currentText();
            fx->closeScreen();
            return name;
        }();
        planSettings.rememberCriteria = true;
        RememberedCriteria last = planners();
        last.companies = {u"B2"_s, u"Z9"_s, u"D4"_s};
        last.report = u"Relatório que não existe mais"_s;
        last.save(m_file);

        TfrmPlanoAbast* screen = fx->open();
        QCOMPARE(criteria(screen),
                 u"internacional,extras,refeicao,handling,seg,sab | B2,D4 | "_s + firstReport);
        QCOMPARE(fx->messages->texts(),
                 QStringList{u"Companhias dos últimos critérios que não estão mais na lista da "
                             u"filial foram retiradas da seleção: Z9."_s});
    }
};

QTEST_MAIN(TestCriteria)
#include "tst_criteria.moc"
