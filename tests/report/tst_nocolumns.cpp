#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

// The report engine is shared by every report source: it learns the plan's layout from the
// report definition, and no source file of the engine or of its dialogs names one of the
// plan's columns.
namespace {
// The plan's columns: the work report dataset's (its class-group prefixes and fixed columns),
// the class list's, the changes report's and those of the server's replies the plan reads.
const char* const planColumns[] = {
    "SGCLASERV", "CDSERV",     "DSSERV",    "QTPAXSERV",     "IDCICLO",     "DTREF",
    "NRSEQSERV", "INDPERIODO", "CDPERIODO", "DSPERIODO",     "CDCIA",       "SGCIA",
    "DTPREV",    "NMCIA",      "NRVOO",     "HRPOUSOVOO",    "HRDECOLVOO",  "SGEQUIP",
    "QTTOTPAX",  "SGTRECHO",   "CDTRECHO",  "CDFILIAL",      "IDCLASSE",    "CDCLASSE",
    "SGCLASSE",  "QTANTERIOR", "QTATUAL",   "QTDIFERENCA",   "DSALTERACAO", "IDCHECK",
    "DSCIA",     "IDNACCIA",   "NMFILIAL",  "PERIODICIDADE", "SGBASE",      "CDEQUIP",
    "IDTIPVOO"};
} // namespace

class TestNoColumns : public QObject
{
    Q_OBJECT

    QList<std::pair<QString, QStringList>> m_sources; // file name, lines

private Q_SLOTS:
    void initTestCase()
    {
        for (const char* room : {"src/report", "src/reportui"}) {
            QDirIterator it(QStringLiteral(KIV_SOURCE_DIR "/") + QLatin1String(room),
                            {u"*.h"_s, u"*.cpp"_s}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile file(it.next());
                QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
                m_sources.append({file.fileName(), QString::fromUtf8(file.readAll()).split(u'\n')});
            }
        }
        QVERIFY(!m_sources.isEmpty());
    }

    void engineNamesNoPlanColumn_data()
    {
        QTest::addColumn<QString>("pattern");
        for (const char* column : planColumns)
            // The name as a word of its own or followed by a class code, in any letter case.
            QTest::newRow(column) << u"(?<![A-Za-z])%1(?![A-Za-z])"_s.arg(
                QString::fromLatin1(column));
        // The plan's quantity prefix as a text of its own.
        QTest::newRow("quantity prefix") << u"\"QT\""_s;
    }
    void engineNamesNoPlanColumn()
    {
        QFETCH(QString, pattern);
        const QRegularExpression named(pattern, QRegularExpression::CaseInsensitiveOption);
        QStringList found;
        for (const auto& [file, lines] : std::as_const(m_sources))
            for (qsizetype i = 0; i < lines.size(); ++i)
                if (named.match(lines[i]).hasMatch())
                    found << u"%1:%2"_s.arg(file).arg(i + 1);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u", "_s)));
    }
};

QTEST_GUILESS_MAIN(TestNoColumns)
#include "tst_nocolumns.moc"
