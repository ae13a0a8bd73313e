#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// What is shipped (the programs, the plan module, the project's shared libraries) needs no
// test library: the batch mode works the screen through Qt's public event API, and the
// test library stays with the test programs.
class TestShippedBinaries : public QObject
{
    Q_OBJECT

    // The libraries a binary names as needed in its dynamic section (readelf -d).
    static QStringList needed(const QString& binary, QString* error)
    {
        QProcess readelf;
        readelf.start(u"readelf"_s, {u"-d"_s, u"-W"_s, binary});
        if (!readelf.waitForFinished() || readelf.exitStatus() != QProcess::NormalExit ||
            readelf.exitCode() != 0) {
            *error = QString::fromLocal8Bit(readelf.readAllStandardError());
            return {};
        }
        static const QRegularExpression line(u"\\(NEEDED\\)\\s+Shared library: \\[([^\\]]+)\\]"_s);
        QStringList names;
        const QString text = QString::fromLocal8Bit(readelf.readAllStandardOutput());
        for (auto it = line.globalMatch(text); it.hasNext();)
            names << it.next().captured(1);
        return names;
    }

    static bool linksTestLibrary(const QStringList& libraries)
    {
        return std::any_of(libraries.begin(), libraries.end(),
                           [](const QString& name) { return name.startsWith(u"libQt6Test"_s); });
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(u"readelf"_s).isEmpty())
            QSKIP("readelf (binutils) is not installed: the dynamic sections cannot be read");
        // The check itself sees the test library where it is: in this test program.
        QString error;
        const QStringList own = needed(QCoreApplication::applicationFilePath(), &error);
        QVERIFY2(linksTestLibrary(own), qPrintable(own.join(u", "_s) + error));
    }

    void noTestLibrary_data()
    {
        QTest::addColumn<QString>("binary");
        QTest::newRow("kivhost") << QStringLiteral(KIVHOST_PATH);
        QTest::newRow("kiv33000-server") << QStringLiteral(SERVER_PATH);
        QTest::newRow("Pkg_Kiv33000") << QStringLiteral(MODULE_PATH);
        const QDir lib(QStringLiteral(LIB_DIR));
        const QStringList libraries = lib.entryList({u"libkiv_*.so"_s}, QDir::Files, QDir::Name);
        QVERIFY2(!libraries.isEmpty(), qPrintable(lib.path()));
        for (const QString& name : libraries)
            QTest::newRow(qPrintable(name)) << lib.filePath(name);
    }

    void noTestLibrary()
    {
        QFETCH(QString, binary);
        QVERIFY2(QFileInfo::exists(binary), qPrintable(binary));
        QString error;
        const QStringList libraries = needed(binary, &error);
        QVERIFY2(!libraries.isEmpty(), qPrintable(binary + u": "_s + error));
        QVERIFY2(!linksTestLibrary(libraries), qPrintable(libraries.join(u", "_s)));
    }
};

QTEST_GUILESS_MAIN(TestShippedBinaries)
#include "tst_shippedbinaries.moc"
