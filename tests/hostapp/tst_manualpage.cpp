#include "batch/BatchOption.h"
#include "hostapp/HostSetting.h"

#include <QFile>
#include <QMultiMap>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The manual page (man kivhost) has an entry for every option of kivhost batch and every
// setting: adding one to its table without a word in the manual fails here.
class TestManualPage : public QObject
{
    Q_OBJECT

    // The words of each entry's tag (the line after .TP), by the section it is in, in the
    // page as man shows it: "\-" is a dash, quotes and font requests are gone.
    static QMultiMap<QString, QString> entries()
    {
        QFile page(QStringLiteral(KIV_SOURCE_DIR) + u"/packaging/kivhost.1"_s);
        if (!page.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(page.fileName()));
        const QStringList lines = QString::fromUtf8(page.readAll()).split(u'\n');
        static const QRegularExpression request(u"^\\.[A-Z]+\\s*"_s);
        static const QRegularExpression separators(u"[\\s,\"]+"_s);
        QMultiMap<QString, QString> tags;
        QString section;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines.at(i).startsWith(u".SH "_s))
                section = lines.at(i).mid(4).remove(u'"');
            if (lines.at(i) != u".TP"_s || i + 1 >= lines.size())
                continue;
            QString tag = lines.at(i + 1);
            tag.remove(request).replace(u"\\-"_s, u"-"_s);
            for (const QString& word : tag.split(separators, Qt::SkipEmptyParts))
                tags.insert(section, word);
        }
        return tags;
    }

private Q_SLOTS:
    void hasAnEntry_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("name");
        for (const BatchOption& option : batchOptionTable()) {
            // Asking for help or the version is the same for the desktop and the batch.
            const bool both = option.group == BatchOption::Group::Other;
            QTest::newRow(qPrintable(option.name()))
                << (both ? u"OPÇÕES"_s : u"OPÇÕES DO LOTE"_s) << option.name();
        }
        for (const HostSetting& setting : hostSettingsTable())
            QTest::newRow(qPrintable(setting.key)) << u"CONFIGURAÇÕES"_s << setting.key;
    }

    void hasAnEntry()
    {
        QFETCH(QString, section);
        QFETCH(QString, name);
        static const QMultiMap<QString, QString> tags = entries();
        QVERIFY2(tags.values(section).contains(name),
                 qPrintable(u"no entry for %1 in %2 of kivhost.1"_s.arg(name, section)));
    }
};

QTEST_APPLESS_MAIN(TestManualPage)
#include "tst_manualpage.moc"
