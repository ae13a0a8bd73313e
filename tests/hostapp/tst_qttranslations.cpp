#include "hostapp/QtTranslations.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {
QStringList toolTips(const QWidget& dialog)
{
    QStringList tips;
    for (const QAction* action : dialog.findChildren<QAction*>()) {
        if (!action->toolTip().isEmpty())
            tips << action->toolTip();
    }
    return tips;
}
} // namespace

// Qt's own dialogs under a Brazilian Portuguese system: their texts come from Qt's
// translations, which the host installs at start-up.
class TestQtTranslations : public QObject
{
    Q_OBJECT

public:
    // Before the application exists: the system locale is read from the environment.
    static void initMain()
    {
        qputenv("LANG", "pt_BR.UTF-8");
        qputenv("LC_ALL", "pt_BR.UTF-8");
        qunsetenv("LANGUAGE");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QLocale().name(), u"pt_BR"_s);
        QVERIFY2(QtTranslations::install(),
                 "Qt's translations are missing (Debian: qt6-translations-l10n)");
    }

    void printPreviewToolTips_data()
    {
        QTest::addColumn<QString>("tip");
        QTest::newRow("next page") << u"Próxima página"_s;
        QTest::newRow("previous page") << u"Página anterior"_s;
        QTest::newRow("zoom in") << u"Ampliar"_s;
        QTest::newRow("print") << u"Imprimir"_s;
    }

    void printPreviewToolTips()
    {
        QFETCH(QString, tip);
        QPrintPreviewDialog dialog;
        const QStringList tips = toolTips(dialog);
        QVERIFY2(tips.contains(tip), qPrintable(tips.join(u" | "_s)));
        QVERIFY2(!tips.contains(u"Next page"_s), qPrintable(tips.join(u" | "_s)));
    }

    void fileDialogButtons_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("accept");
        QTest::newRow("open") << int(QFileDialog::AcceptOpen) << u"&Abrir"_s;
        QTest::newRow("save") << int(QFileDialog::AcceptSave) << u"&Salvar"_s;
    }

    void fileDialogButtons()
    {
        QFETCH(int, mode);
        QFETCH(QString, accept);
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptMode(mode));
        auto* box = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(box);
        QStringList texts;
        for (const QAbstractButton* button : box->buttons())
            texts << button->text();
        QVERIFY2(texts.contains(accept), qPrintable(texts.join(u" | "_s)));
        QVERIFY2(texts.contains(u"Cancelar"_s) || texts.contains(u"&Cancelar"_s),
                 qPrintable(texts.join(u" | "_s)));
    }
};

QTEST_MAIN(TestQtTranslations)
#include "tst_qttranslations.moc"
