#include "reportui/QtReportDialogs.h"
#include "widgets/FileDialogService.h"
#include "widgets/UserStateFile.h"

#include <QDir>
#include <QLineEdit>
#include <QPrinter>
#include <QStandardPaths>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {
// Answers each save dialog with the file set, keeping what it was asked.
class AnsweringFileDialogs : public FileDialogService
{
public:
    QString answer;
    QList<SaveFileRequest> requests;
    std::optional<SaveFileAnswer> askSaveFile(QWidget*, const SaveFileRequest& request) override
    {
        requests << request;
        if (answer.isEmpty())
            return std::nullopt;
        return SaveFileAnswer{answer, request.filters.first().first, false};
    }
};
} // namespace

// The desktop's "Salvar como" dialog: the check box "Um arquivo por companhia" reaches the
// report engine as perCompany, and a cancelled dialog asks for nothing. It starts in the
// folder a report was last saved in, else the user's documents folder, never in the
// process's working directory; printing to a file proposes the same folder.
class TestSaveDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::shared_ptr<AnsweringFileDialogs> m_files;

    static QString documents()
    {
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    // The folder the next "Salvar como" starts in.
    QString nextStartFolder()
    {
        m_files->answer.clear();
        QtReportDialogs().askSaveFileName(u"Plano de Abastecimento Global.pdf"_s);
        const SaveFileRequest request = m_files->requests.last();
        if (QFileInfo(request.startPath).fileName() != u"Plano de Abastecimento Global.pdf")
            return u"suggested name lost: "_s + request.startPath;
        return QFileInfo(request.startPath).absolutePath();
    }
    void saveIn(const QString& folder)
    {
        QDir().mkpath(folder);
        m_files->answer = folder + u"/plano.pdf"_s;
        QCOMPARE(QtReportDialogs().askSaveFileName(u"plano.pdf"_s), m_files->answer);
    }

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
    void init()
    {
        // Started from the desktop's menu, a program's working directory is "/".
        QDir::setCurrent(u"/"_s);
        QFile::remove(m_dir.filePath(u"state.ini"_s));
        UserStateFile::setPath(m_dir.filePath(u"state.ini"_s));
        QDir(documents()).removeRecursively();
    }
    void cleanup()
    {
        FileDialogService::install(nullptr);
        m_files.reset();
        UserStateFile::setPath(QString());
    }

    void startFolder_data()
    {
        QTest::addColumn<bool>("documentsFolder");
        QTest::addColumn<QString>("savedIn"); // before, in the temporary folder; empty: never
        QTest::addColumn<bool>("savedFolderRemoved");
        QTest::addColumn<QString>("expected"); // "documents", "home", "saved"
        QTest::newRow("first save") << true << QString() << false << u"documents"_s;
        QTest::newRow("no documents folder") << false << QString() << false << u"home"_s;
        QTest::newRow("after a save") << true << u"planos/março"_s << false << u"saved"_s;
        QTest::newRow("saved folder gone") << true << u"planos/março"_s << true << u"documents"_s;
    }
    void startFolder()
    {
        QFETCH(bool, documentsFolder);
        QFETCH(QString, savedIn);
        QFETCH(bool, savedFolderRemoved);
        QFETCH(QString, expected);
        m_files = std::make_shared<AnsweringFileDialogs>();
        FileDialogService::install(m_files);
        if (documentsFolder)
            QVERIFY(QDir().mkpath(documents()));
        const QString saved = m_dir.filePath(savedIn);
        if (!savedIn.isEmpty()) {
            saveIn(saved);
            if (savedFolderRemoved)
                QVERIFY(QDir(saved).removeRecursively());
        }
        const QString want = expected == u"documents" ? documents()
                             : expected == u"home"    ? QDir::homePath()
                                                      : saved;
        QCOMPARE(nextStartFolder(), want);
    }

    // "Imprimir em arquivo" proposes the folder "Salvar como" would start in.
    void printToFileStartsThere()
    {
        m_files = std::make_shared<AnsweringFileDialogs>();
        FileDialogService::install(m_files);
        const QString saved = m_dir.filePath(u"impressos"_s);
        saveIn(saved);
        QString proposed;
        QTimer::singleShot(0, this, [&proposed] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            if (auto* file = dialog->findChild<QLineEdit*>(u"filename"_s))
                proposed = file->text();
            dialog->close();
        });
        QPrinter printer;
        printer.setDocName(u"Plano de Abastecimento Global"_s);
        QVERIFY(!QtReportDialogs().setupPrinter(printer));
        QCOMPARE(QFileInfo(proposed).absolutePath(), saved);
        QCOMPARE(QFileInfo(proposed).fileName(), u"Plano de Abastecimento Global.pdf"_s);
    }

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
