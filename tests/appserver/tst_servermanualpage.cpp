// The manual page kiv33000-server(8) against the program: every option --ajuda lists has an
// entry under OPÇÕES, every variable of servidor.conf one under CONFIGURAÇÃO DO SERVIÇO, and
// the exit statuses are those --ajuda gives, with the same words. An option or status added to
// the program's tables without a word in the page fails here.
#include "ServerProcess.h"

#include <QFile>
#include <QMap>
#include <QMultiMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return QString::fromUtf8(file.readAll());
}

// A line of the page as man shows its words: "\-" a dash, "\e" a backslash, font changes gone.
QString shown(QString line)
{
    static const QRegularExpression request(u"^\\.[A-Z]+\\s*"_s);
    static const QRegularExpression font(u"\\\\f[RBIP]"_s);
    return line.remove(request).remove(font).replace(u"\\-"_s, u"-"_s).replace(u"\\e"_s, u"\\"_s);
}

// Sections by their Portuguese name or the English one Debian's pages use.
QString sectionKey(const QString& heading)
{
    static const QMap<QString, QString> english = {{u"OPTIONS"_s, u"OPÇÕES"_s},
                                                   {u"EXIT STATUS"_s, u"STATUS DE SAÍDA"_s}};
    return english.value(heading, heading);
}

struct Page
{
    QMultiMap<QString, QString> tags; // the words of each .TP tag, by section
    QMap<int, QString> statuses;      // exit status: its text, joined into one line
};

Page readPage()
{
    const QStringList lines =
        readText(QStringLiteral(KIV_SOURCE_DIR) + u"/packaging/kiv33000-server.8"_s).split(u'\n');
    static const QRegularExpression separators(u"[\\s,\"\\[\\]]+"_s);
    Page page;
    QString section;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).startsWith(u".SH "_s))
            section = sectionKey(lines.at(i).mid(4).remove(u'"'));
        if (lines.at(i) != u".TP"_s || i + 1 >= lines.size())
            continue;
        const QString tag = shown(lines.at(i + 1));
        for (const QString& word : tag.split(separators, Qt::SkipEmptyParts))
            page.tags.insert(section, word);
        if (section != u"STATUS DE SAÍDA"_s)
            continue;
        QStringList text;
        for (qsizetype j = i + 2; j < lines.size() && !lines.at(j).startsWith(u'.'); ++j)
            text << shown(lines.at(j)).trimmed();
        page.statuses.insert(tag.trimmed().toInt(), text.join(u' '));
    }
    return page;
}

// kiv33000-server --ajuda, whole.
QString usage()
{
    QProcess p;
    p.start(ServerProcess::binary(), {u"--ajuda"_s});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        qFatal("kiv33000-server --ajuda failed");
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestServerManualPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hasAnEntry_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("name");
        // The option lines of --ajuda: two blanks, then the names, each with one or two dashes.
        static const QRegularExpression option(u"^  (-[-a-z]+(?:, -[-a-z]+)*)"_s,
                                               QRegularExpression::MultilineOption);
        int options = 0;
        for (const QRegularExpressionMatch& m : option.globalMatch(usage())) {
            for (const QString& name : m.captured(1).split(u", "_s)) {
                QTest::newRow(qPrintable(name)) << u"OPÇÕES"_s << name;
                ++options;
            }
        }
        QVERIFY(options >= 17);
        static const QRegularExpression variable(u"^#?\\s*(KIV_[A-Z_]+)="_s,
                                                 QRegularExpression::MultilineOption);
        QStringList variables;
        for (const QRegularExpressionMatch& m : variable.globalMatch(
                 readText(QStringLiteral(KIV_SOURCE_DIR) + u"/packaging/servidor.conf"_s))) {
            if (!variables.contains(m.captured(1)))
                variables << m.captured(1);
        }
        QVERIFY(variables.size() >= 8);
        for (const QString& name : std::as_const(variables))
            QTest::newRow(qPrintable(name)) << u"CONFIGURAÇÃO DO SERVIÇO"_s << name;
    }

    void hasAnEntry()
    {
        QFETCH(QString, section);
        QFETCH(QString, name);
        static const Page page = readPage();
        QVERIFY2(page.tags.values(section).contains(name),
                 qPrintable(u"no entry for %1 in %2 of kiv33000-server.8"_s.arg(name, section)));
    }

    void exitStatusesAreTheProgramsOwn()
    {
        const QString text = usage();
        const qsizetype start = text.indexOf(u"Estado de saída:\n"_s);
        QVERIFY(start >= 0);
        // "  N  meaning", its further lines indented by five blanks.
        static const QRegularExpression entry(u"^  (\\d+)  (.+(?:\\n     .+)*)"_s,
                                              QRegularExpression::MultilineOption);
        QMap<int, QString> program;
        for (const QRegularExpressionMatch& m : entry.globalMatch(text.mid(start)))
            program.insert(m.captured(1).toInt(),
                           m.captured(2)
                               .split(u'\n')
                               .replaceInStrings(QRegularExpression(u"^\\s+"_s), QString())
                               .join(u' '));
        QCOMPARE(program.keys(), (QList<int>{0, 1, 2}));
        QCOMPARE(readPage().statuses, program);
    }
};

QTEST_APPLESS_MAIN(TestServerManualPage)
#include "tst_servermanualpage.moc"
