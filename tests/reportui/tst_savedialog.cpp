#include "reportui/QtReportDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

// The desktop's "Salvar como" dialog: the check box "Um arquivo por companhia" reaches the
// report engine as perCompany, and a cancelled dialog asks for nothing.
class TestSaveDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Answers the dialog once it is up: the check box as asked, then the name, then accept (or
    // reject when `name` is empty).
    void answer(bool perCompany, const QString& name)
    {
        QTimer::singleShot(0, this, [perCompany, name] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // A failed check below still closes the dialog, so the test ends.
            bool answered = false;
            const auto close = qScopeGuard([&] {
                if (!answered)
                    dialog->reject();
            });
            const QList<QCheckBox*> boxes = dialog->findChildren<QCheckBox*>();
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes.first()->text(), u"Um arquivo por companhia"_s);
            QVERIFY(!boxes.first()->isChecked()); // every dialog starts unchecked
            boxes.first()->setChecked(perCompany);
            answered = true;
            if (name.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(name);
            // QFileDialog::accept, reached as the dialog's OK button reaches it.
            static_cast<QDialog*>(dialog)->accept();
        });
    }

private Q_SLOTS:
    void checkBox_data()
    {
        QTest::addColumn<bool>("perCompany");
        QTest::newRow("checked") << true;
        QTest::newRow("unchecked") << false;
    }
    void checkBox()
    {
        QFETCH(bool, perCompany);
        QtReportDialogs dialogs;
        answer(perCompany, m_dir.filePath(u"plano.pdf"_s));
        QCOMPARE(dialogs.askSaveFileName(u"plano.pdf"_s), m_dir.filePath(u"plano.pdf"_s));
        QCOMPARE(dialogs.perCompany(), perCompany);
    }

    // Cancelled with the box checked: nothing to save, and no file per company either.
    void cancelled()
    {
        QtReportDialogs dialogs;
        answer(true, QString());
        QCOMPARE(dialogs.askSaveFileName(u"plano.pdf"_s), QString());
        QVERIFY(!dialogs.perCompany());
    }
};

QTEST_MAIN(TestSaveDialog)
#include "tst_savedialog.moc"
