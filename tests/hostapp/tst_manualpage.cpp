#include "batch/BatchExitStatus.h"
#include "batch/BatchOption.h"
#include "hostapp/HostSetting.h"

#include <QFile>
#include <QMultiMap>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

// The manual pages (man kivhost, in English and in Portuguese) have an entry for every option
// of kivhost and kivhost batch, every setting and every exit status of the batch, and the
// same sections in the same order: adding one to its table without a word in both pages fails
// here.
class TestManualPage : public QObject
{
    Q_OBJECT

    // One page and the titles of its sections, in the page's language.
    struct Page
    {
        QString file; // below packaging/
        QStringList sections;
        QString options, batchOptions, settings, exitStatus;
    };
    static const QList<Page>& pages()
    {
        static const QList<Page> list = {
            {u"kivhost.1"_s,
             {u"NAME"_s, u"SYNOPSIS"_s, u"DESCRIPTION"_s, u"OPTIONS"_s, u"BATCH OPTIONS"_s,
              u"SETTINGS"_s, u"FILES"_s, u"EXIT STATUS"_s, u"SEE ALSO"_s},
             u"OPTIONS"_s,
             u"BATCH OPTIONS"_s,
             u"SETTINGS"_s,
             u"EXIT STATUS"_s},
            {u"pt_BR/kivhost.1"_s,
             {u"NOME"_s, u"SINOPSE"_s, u"DESCRIÇÃO"_s, u"OPÇÕES"_s, u"OPÇÕES DO LOTE"_s,
              u"CONFIGURAÇÕES"_s, u"ARQUIVOS"_s, u"STATUS DE SAÍDA"_s, u"VEJA TAMBÉM"_s},
             u"OPÇÕES"_s,
             u"OPÇÕES DO LOTE"_s,
             u"CONFIGURAÇÕES"_s,
             u"STATUS DE SAÍDA"_s},
        };
        return list;
    }

    static QStringList lines(const QString& file)
    {
        QFile page(QStringLiteral(KIV_SOURCE_DIR) + u"/packaging/"_s + file);
        if (!page.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(page.fileName()));
        return QString::fromUtf8(page.readAll()).split(u'\n');
    }

    // The sections' titles, in their order.
    static QStringList sections(const QString& file)
    {
        QStringList titles;
        for (const QString& line : lines(file))
            if (line.startsWith(u".SH "_s))
                titles << line.mid(4).remove(u'"');
        return titles;
    }

    // The words of each entry's tag (the line after .TP), by the section it is in, in the
    // page as man shows it: "\-" is a dash, quotes and font requests are gone.
    static QMultiMap<QString, QString> entries(const QString& file)
    {
        const QStringList text = lines(file);
        static const QRegularExpression request(u"^\\.[A-Z]+\\s*"_s);
        static const QRegularExpression separators(u"[\\s,\"]+"_s);
        QMultiMap<QString, QString> tags;
        QString section;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i).startsWith(u".SH "_s))
                section = text.at(i).mid(4).remove(u'"');
            if (text.at(i) != u".TP"_s || i + 1 >= text.size())
                continue;
            QString tag = text.at(i + 1);
            tag.remove(request).replace(u"\\-"_s, u"-"_s);
            for (const QString& word : tag.split(separators, Qt::SkipEmptyParts))
                tags.insert(section, word);
        }
        return tags;
    }

private Q_SLOTS:
    void hasAnEntry_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("name");
        for (const Page& page : pages()) {
            for (const BatchOption& option : batchOptionTable()) {
                // Asking for help or the version is the same for the desktop and the batch.
                const bool both = option.group == BatchOption::Group::Other;
                QTest::addRow("%s %s", qPrintable(page.file), qPrintable(option.name()))
                    << page.file << (both ? page.options : page.batchOptions) << option.name();
            }
            for (const HostSetting& setting : hostSettingsTable())
                QTest::addRow("%s %s", qPrintable(page.file), qPrintable(setting.key))
                    << page.file << page.settings << setting.key;
        }
    }

    void hasAnEntry()
    {
        QFETCH(QString, file);
        QFETCH(QString, section);
        QFETCH(QString, name);
        const QMultiMap<QString, QString> tags = entries(file);
        QVERIFY2(tags.values(section).contains(name),
                 qPrintable(u"no entry for %1 in %2 of %3"_s.arg(name, section, file)));
    }

    void pageFor_data()
    {
        QTest::addColumn<int>("page");
        for (qsizetype i = 0; i < pages().size(); ++i)
            QTest::newRow(qPrintable(pages().at(i).file)) << int(i);
    }

    // The exit statuses section has one entry for each status of the batch, and no other.
    void exitStatuses_data() { pageFor_data(); }
    void exitStatuses()
    {
        QFETCH(int, page);
        const Page& p = pages().at(page);
        QStringList documented = entries(p.file).values(p.exitStatus);
        std::sort(documented.begin(), documented.end());
        QStringList statuses;
        for (const BatchExitMeaning& meaning : batchExitMeanings())
            statuses << QString::number(exitCode(meaning.status));
        QCOMPARE(documented, statuses);
    }

    // The sections Debian's pages have, in the page's language (NAME, SYNOPSIS, ... in the
    // English one, where man and lexgrog look for them), the same in both pages.
    void sectionTitles_data() { pageFor_data(); }
    void sectionTitles()
    {
        QFETCH(int, page);
        QCOMPARE(sections(pages().at(page).file), pages().at(page).sections);
    }
};

QTEST_APPLESS_MAIN(TestManualPage)
#include "tst_manualpage.moc"
