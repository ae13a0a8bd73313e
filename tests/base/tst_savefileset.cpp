#include "base/HostError.h"
#include "base/SaveFileSet.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// A set of files written whole or not at all: which files the folder holds, and what, after
// the set is put in place or fails at some point on the way.
class TestSaveFileSet : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QStringList entries() const
    {
        return QDir(m_dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    QByteArray read(const QString& name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    }
    static std::function<void(QIODevice&)> text(const QByteArray& bytes)
    {
        return [bytes](QIODevice& out) { out.write(bytes); };
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        for (const QString& name : entries())
            QVERIFY(QFile::remove(path(name)) || QDir(path(name)).removeRecursively());
        QFile earlier(path(u"a.csv"_s));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("ontem");
    }

    void everyFileInPlace()
    {
        SaveFileSet set;
        set.add(path(u"a.csv"_s), text("hoje a"));
        set.add(path(u"b.csv"_s), text("hoje b"));
        // Nothing in place before the whole set is.
        QCOMPARE(read(u"a.csv"_s), QByteArray("ontem"));
        QCOMPARE(read(u"b.csv"_s), QByteArray("(none)"));
        QCOMPARE(set.commit(), (QStringList{path(u"a.csv"_s), path(u"b.csv"_s)}));
        QCOMPARE(entries(), (QStringList{u"a.csv"_s, u"b.csv"_s}));
        QCOMPARE(read(u"a.csv"_s), QByteArray("hoje a"));
        QCOMPARE(read(u"b.csv"_s), QByteArray("hoje b"));
    }

    // A file whose report cannot be made: no new file, the earlier one as it was.
    void failureOnTheWay()
    {
        SaveFileSet set;
        set.add(path(u"a.csv"_s), text("hoje a"));
        try {
            set.add(path(u"b.csv"_s),
                    [](QIODevice&) { throw HostError(u"O relatório não pôde ser feito."_s); });
            QFAIL("no error");
        } catch (const HostError& e) {
            QCOMPARE(e.message(), u"Não foi possível gravar o arquivo '%1': O relatório não pôde "
                                  "ser feito. Nenhum arquivo do conjunto foi gravado: os arquivos "
                                  "que a pasta tinha ficam como estavam."_s.arg(path(u"b.csv"_s)));
        }
        QCOMPARE(entries(), QStringList{u"a.csv"_s});
        QCOMPARE(read(u"a.csv"_s), QByteArray("ontem"));
    }

    // A file that cannot take its place once the others have (here a folder made meanwhile
    // where it goes): those already in place get their previous contents back, or go when they are
    // new.
    void failureWhilePuttingInPlace()
    {
        SaveFileSet set;
        set.add(path(u"a.csv"_s), text("hoje a"));
        set.add(path(u"b.csv"_s), text("hoje b"));
        set.add(path(u"c.csv"_s), text("hoje c"));
        QVERIFY(QDir().mkpath(path(u"c.csv/x"_s)));
        try {
            set.commit();
            QFAIL("no error");
        } catch (const HostError& e) {
            QVERIFY2(e.message().contains(path(u"c.csv"_s)) &&
                         e.message().contains(u"Nenhum arquivo do conjunto foi gravado"_s),
                     qPrintable(e.message()));
        }
        QCOMPARE(entries(), (QStringList{u"a.csv"_s, u"c.csv"_s}));
        QCOMPARE(read(u"a.csv"_s), QByteArray("ontem"));
    }
};

QTEST_GUILESS_MAIN(TestSaveFileSet)
#include "tst_savefileset.moc"
