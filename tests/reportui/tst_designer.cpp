#include "host/MessageService.h"
#include "host/TMessages.h"
#include "report/ReportDesignSession.h"
#include "report/ReportDialogs.h"
#include "reportui/QtReportDialogs.h"
#include "reportui/ReportColumnsModel.h"
#include "reportui/ReportDesignerForm.h"
#include "reportui/TReportDesignerDialog.h"
#include "tests/report/support/ReportFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

// The report designer, driven as a user does: edits reach the definition and the live
// preview, "Salvar" writes the user's copy (never the shared definition), "Restaurar padrão"
// drops it, "Novo" asks a title and makes a new definition.
class TestDesigner : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    std::unique_ptr<ClientDataset> m_data;
    std::unique_ptr<ReportCatalog> m_catalog;
    HeadlessReportDialogs m_dialogs;
    TMessages m_messages{QStringList{u"NovoCaption|Título do Relatório"_s,
                                     u"NovoPrompt|Informe o título do relatório:"_s}};
    std::shared_ptr<RecordingMessageService> m_shown;
    QByteArray m_shared; // the shared definition as the test put it down

    static QByteArray readAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString sharedFile() const
    {
        return m_tmp.filePath(u"reports/Kiv330/Plano de Abastecimento Global.json"_s);
    }
    QString userFile() const
    {
        return m_tmp.filePath(u"user/Kiv330/Plano de Abastecimento Global.json"_s);
    }

    std::unique_ptr<ReportDesignSession> session()
    {
        return std::make_unique<ReportDesignSession>(
            *m_catalog, u"Plano de Abastecimento Global"_s,
            m_catalog->load(u"Plano de Abastecimento Global"_s), *m_data, ReportContext(),
            m_dialogs, &m_messages);
    }

    template <typename T> static T* child(QWidget& form, const QString& name)
    {
        T* w = form.findChild<T*>(name);
        if (!w)
            qFatal("missing %s", qPrintable(name));
        return w;
    }

private Q_SLOTS:
    void init()
    {
        const QString folder = m_tmp.filePath(u"reports/Kiv330"_s);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(folder).removeRecursively();
        QDir(m_tmp.filePath(u"user"_s)).removeRecursively();
        QDir().mkpath(folder);
        QVERIFY(QFile::copy(
            QStringLiteral(KIV_SOURCE_DIR "/reports/Kiv330/Plano de Abastecimento Global.json"),
            folder + u"/Plano de Abastecimento Global.json"_s));
        m_shared = readAll(folder + u"/Plano de Abastecimento Global.json"_s);
        m_catalog = std::make_unique<ReportCatalog>(m_tmp.filePath(u"reports"_s), u"Kiv330"_s,
                                                    m_tmp.filePath(u"user"_s));
        fixture::Row row;
        row.classes = {fixture::services(u"EX"_s, 3), fixture::services(u"EC"_s, 2)};
        m_data = fixture::dataset(fixture::standardClasses(), {row});
        m_shown = std::make_shared<RecordingMessageService>();
        MessageService::install(m_shown);
    }
    void cleanup()
    {
        MessageService::install(nullptr);
        QFile::setPermissions(m_tmp.filePath(u"reports/Kiv330"_s),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Resized and closed with "Fechar", the designer opens at that size the next time.
    void remembersItsSize()
    {
        auto s = session();
        QSize chosen;
        {
            ReportDesignerForm form(*s);
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            // Another size than the one it opened at (the test's home keeps it between runs).
            chosen = form.size() == QSize(700, 500) ? QSize(720, 520) : QSize(700, 500);
            form.resize(chosen);
            QTest::mouseClick(child<QPushButton>(form, u"sbtFechar"_s), Qt::LeftButton);
            QVERIFY(!form.isVisible());
        }
        ReportDesignerForm again(*s);
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.size(), chosen);
    }

    void editsReachDefinitionAndFile()
    {
        auto s = session();
        ReportDesignerForm form(*s);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.previewWidget()->pageCount() >= 1);

        auto* title = child<QLineEdit>(form, u"edtTitulo"_s);
        title->selectAll();
        QTest::keyClicks(title, u"Plano da Cozinha"_s);
        QCOMPARE(s->definition().title, u"Plano da Cozinha"_s);

        auto* cycle = child<QCheckBox>(form, u"chbIDCICLO"_s);
        cycle->setFocus();
        QTest::keyClick(cycle, Qt::Key_Space);
        QStringList classFields;
        for (const ReportColumn& c : s->definition().classColumns)
            classFields << c.field;
        QCOMPARE(classFields, (QStringList{u"CDSERV"_s, u"DSSERV"_s, u"QTPAXSERV"_s}));

        auto* table = child<QTableView>(form, u"dbgColunas"_s);
        table->selectRow(0);
        QTest::mouseClick(child<QPushButton>(form, u"sbtDescer"_s), Qt::LeftButton);
        QCOMPARE(s->definition().columns.at(0).field, u"NRVOO"_s);
        QCOMPARE(s->definition().columns.at(1).field, u"NMCIA"_s);

        auto* orientation = child<QComboBox>(form, u"cbbOrientacao"_s);
        orientation->setCurrentIndex(0);
        QCOMPARE(s->definition().orientation, QPageLayout::Portrait);

        QVERIFY(s->modified());
        QTest::mouseClick(child<QPushButton>(form, u"sbtSalvar"_s), Qt::LeftButton);
        const ReportDefinition saved = m_catalog->load(u"Plano de Abastecimento Global"_s);
        QCOMPARE(saved.title, u"Plano da Cozinha"_s);
        QCOMPARE(saved.orientation, QPageLayout::Portrait);
        QCOMPARE(saved.classColumns.size(), 3);
        QVERIFY(m_shown->entries().isEmpty());
        QVERIFY(QFileInfo::exists(userFile()));
        QCOMPARE(readAll(sharedFile()), m_shared);
    }

    // "Salvar" then "Restaurar padrão", over a writable and a read-only shared folder: the
    // user's copy comes and goes, the shared file never changes. Read-only is set by mode; as
    // root that mode does not stop a write, so the shared file's content is what is checked.
    void saveAndRestore_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("writable shared folder") << false;
        QTest::newRow("read-only shared folder") << true;
    }
    void saveAndRestore()
    {
        QFETCH(bool, readOnly);
        if (readOnly) {
            QVERIFY(QFile::setPermissions(sharedFile(), QFile::ReadOwner));
            QVERIFY(QFile::setPermissions(m_tmp.filePath(u"reports/Kiv330"_s),
                                          QFile::ReadOwner | QFile::ExeOwner));
        }
        auto s = session();
        ReportDesignerForm form(*s);
        form.show();
        auto* restore = child<QPushButton>(form, u"sbtRestaurar"_s);
        QVERIFY(!restore->isEnabled()); // nothing of the user's to drop yet

        auto* title = child<QLineEdit>(form, u"edtTitulo"_s);
        title->selectAll();
        QTest::keyClicks(title, u"Meu Plano"_s);
        QTest::mouseClick(child<QPushButton>(form, u"sbtSalvar"_s), Qt::LeftButton);
        QVERIFY(m_shown->entries().isEmpty());
        QCOMPARE(m_catalog->load(u"Plano de Abastecimento Global"_s).title, u"Meu Plano"_s);
        QVERIFY(QFileInfo::exists(userFile()));
        QCOMPARE(readAll(sharedFile()), m_shared);
        QVERIFY(restore->isEnabled());

        QTest::mouseClick(restore, Qt::LeftButton);
        QVERIFY(m_shown->entries().isEmpty());
        QVERIFY(!QFileInfo::exists(userFile()));
        QCOMPARE(readAll(sharedFile()), m_shared);
        const QString shippedTitle = ReportDefinition::fromJson(m_shared, u"x.json"_s).title;
        QCOMPARE(title->text(), shippedTitle);
        QCOMPARE(s->definition().title, shippedTitle);
        QVERIFY(!s->modified());
        QVERIFY(!restore->isEnabled());
        QCOMPARE(s->savedNames(), QStringList{u"Plano de Abastecimento Global"_s});
    }

    void captionsEditInTheTable()
    {
        ReportColumnsModel model;
        model.setColumns({{u"NRVOO"_s, u"Vôo"_s, 11}});
        QVERIFY(model.setData(model.index(0, ReportColumnsModel::Caption), u"Voo nº"_s));
        QVERIFY(model.setData(model.index(0, ReportColumnsModel::Width), 14.5));
        QVERIFY(model.setData(model.index(0, ReportColumnsModel::Alignment), u"Direita"_s));
        QVERIFY(!model.setData(model.index(0, ReportColumnsModel::Width), -3));
        QVERIFY(!(model.flags(model.index(0, ReportColumnsModel::Field)) & Qt::ItemIsEditable));
        const ReportColumn c = model.columns().first();
        QCOMPARE(c.caption, u"Voo nº"_s);
        QCOMPARE(c.width, 14.5);
        QCOMPARE(c.alignment, Qt::AlignRight);
    }

    void newAsksTitleAndSaves()
    {
        auto s = session();
        ReportDesignerForm form(*s);
        form.show();
        m_dialogs.setTitle(u"Plano/Noturno"_s);
        QTest::mouseClick(child<QPushButton>(form, u"sbtNovo"_s), Qt::LeftButton);
        QCOMPARE(m_catalog->names(),
                 (QStringList{u"Plano de Abastecimento Global"_s, u"PlanoNoturno"_s}));
        QCOMPARE(child<QLineEdit>(form, u"edtTitulo"_s)->text(), u"Plano/Noturno"_s);
        // The same name again is refused through the message service, not by a crash.
        QTest::mouseClick(child<QPushButton>(form, u"sbtNovo"_s), Qt::LeftButton);
        QCOMPARE(m_shown->errors().size(), 1);
        QVERIFY(m_shown->errors().first().contains(u"PlanoNoturno"_s));
        // A report of the user's own has no shared definition to go back to.
        QVERIFY(QFileInfo::exists(m_tmp.filePath(u"user/Kiv330/PlanoNoturno.json"_s)));
        QVERIFY(!child<QPushButton>(form, u"sbtRestaurar"_s)->isEnabled());
        QCOMPARE(QDir(m_tmp.filePath(u"reports/Kiv330"_s)).entryList(QDir::Files),
                 QStringList{u"Plano de Abastecimento Global.json"_s});
    }

    void componentUsesDesktopDialogs()
    {
        TReportDesignerDialog rpddPadrao;
        QVERIFY(dynamic_cast<QtReportDialogs*>(&rpddPadrao.dialogs()));
        rpddPadrao.setDialogs(std::make_shared<HeadlessReportDialogs>());
        QVERIFY(dynamic_cast<HeadlessReportDialogs*>(&rpddPadrao.dialogs()));
    }
};

QTEST_MAIN(TestDesigner)
#include "tst_designer.moc"
