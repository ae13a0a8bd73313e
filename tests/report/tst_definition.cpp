/*
 * Checks how report definitions are read, refused, named and stored, mostly through ReportCatalog
 * over folders built in a temporary directory. A catalog joins a root folder, the report code and
 * the name into a .json path, and it has two roots: the shared one, which it reads, and the
 * user's, which it writes and which wins when both have the name. The loading tests compare whole
 * definitions or look for parts of an error text that errorOf() catches. The saving tests look at
 * the disk afterwards, to see where a file went and that the shared one is unchanged.
 */
#include "base/HostError.h"
#include "report/ReportCatalog.h"
#include "tests/report/support/ShippedPlan.h"
#include "tests/support/ErrorText.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Creates the parent folders first, so a test can name a deep path at once. QVERIFY returns from
// this helper only: a failure is recorded, but the calling test runs on. It is also why the helper
// returns void.
void write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

// Report definitions: the JSON loader, the catalog of one report code and safe file names.
class TestDefinition : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The user's data folder of a test run is not the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void shippedDefinitionLoads()
    {
        // With no user folder given, the catalog takes the default one. Test mode keeps that away
        // from a real user's copies, which would stand in for the shipped file.
        const ReportCatalog catalog(QStringLiteral(KIV_SOURCE_DIR "/reports"), u"Kiv330"_s);
        QVERIFY(catalog.names().contains(u"Plano de Abastecimento Global"_s));
        const ReportDefinition d = catalog.load(u"Plano de Abastecimento Global"_s);
        QCOMPARE(d.pageSize, QPageSize::A4);
        QCOMPARE(d.orientation, QPageLayout::Landscape);
        QCOMPARE(d.sortFields,
                 (QStringList{u"INDPERIODO"_s, u"SGCIA"_s, u"NRVOO"_s, u"CDTRECHO"_s}));
        // Also the first sort field above, so the rows of one group come one after another.
        QCOMPARE(d.group.field, u"INDPERIODO"_s);
        QStringList fields;
        for (const ReportColumn& c : d.columns)
            fields << c.field;
        QCOMPARE(fields, (QStringList{u"NMCIA"_s, u"NRVOO"_s, u"SGTRECHO"_s, u"HRDECOLVOO"_s,
                                      u"HRPOUSOVOO"_s, u"SGEQUIP"_s, u"QTTOTPAX"_s}));
        QCOMPARE(d.classColumns.size(), 4);
        QCOMPARE(d.fonts.family, u"DejaVu Sans"_s);
        // What is written reads back the same.
        QCOMPARE(ReportDefinition::fromJson(d.toJson(), u"x.json"_s), d);
    }

    // A copy saved before definitions said how the dataset lays out its class groups reads
    // as the shipped one with the class groups its catalog is given; without them its class
    // columns name nothing that is known.
    void copyWithoutClassGroups()
    {
        const ReportDefinition shipped = fixture::shippedPlan();
        QFile source(
            QStringLiteral(KIV_SOURCE_DIR "/reports/Kiv330/Plano de Abastecimento Global.json"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QByteArray old;
        // Makes the old copy by dropping the lines that mention the key. This needs the entry to
        // stand on a single line in the shipped file; spread over several, the remains would no
        // longer be valid JSON.
        for (const QByteArray& line : source.readAll().split('\n'))
            if (!line.contains("\"classGroups\""))
                old += line + '\n';
        QTemporaryDir tmp;
        write(tmp.filePath(u"user/Kiv330/Plano.json"_s), old);
        // The shared root does not exist, so the name can be found just as the user's copy.
        ReportCatalog catalog(tmp.filePath(u"reports"_s), u"Kiv330"_s, tmp.filePath(u"user"_s));
        // Class columns are checked against the class groups. With no groups known, CDSERV is
        // refused as unknown and the load fails.
        QVERIFY(errorOf([&] { catalog.load(u"Plano"_s); }).contains(u"\"CDSERV\""_s));
        catalog.setClassGroups(shipped.classGroups);
        QCOMPARE(catalog.load(u"Plano"_s), shipped);
    }

    // A user's copy saved before definitions named the plan's other columns (branch, date,
    // company, quantities, the legs) reads those its catalog is given.
    void copyWithoutDataColumns()
    {
        const ReportDefinition shipped = fixture::shippedPlan();
        // A precondition of the test: if the shipped definition had no leg columns, dropping and
        // restoring them would show nothing.
        QVERIFY(!shipped.dataColumns.legs.isEmpty());
        QFile source(
            QStringLiteral(KIV_SOURCE_DIR "/reports/Kiv330/Plano de Abastecimento Global.json"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QByteArray old;
        // This entry takes two lines in the shipped file, one with each of these keys, and both
        // have to go for the rest to stay valid.
        for (const QByteArray& line : source.readAll().split('\n'))
            if (!line.contains("\"dataColumns\"") && !line.contains("\"legs\""))
                old += line + '\n';
        QTemporaryDir tmp;
        write(tmp.filePath(u"user/Kiv330/Plano.json"_s), old);
        ReportCatalog catalog(tmp.filePath(u"reports"_s), u"Kiv330"_s, tmp.filePath(u"user"_s));
        // Unlike missing class groups, missing data columns are no error: the definition loads
        // with empty ones until the catalog is given some.
        QCOMPARE(catalog.load(u"Plano"_s).dataColumns, ReportDataColumns());
        catalog.setDataColumns(shipped.dataColumns);
        QCOMPARE(catalog.load(u"Plano"_s), shipped);
    }

    void missingDirectoryHasNoNames()
    {
        QTemporaryDir tmp;
        // No user folder is passed, so the empty list also depends on the default user folder of
        // test mode holding no copy for this code.
        const ReportCatalog catalog(tmp.filePath(u"nao-existe"_s), u"Kiv330"_s);
        QVERIFY(catalog.names().isEmpty());
        // Listing a missing folder gives no names, but loading from it is an error, and the error
        // names the file looked for.
        QVERIFY(errorOf([&] { catalog.load(u"Plano"_s); }).contains(u"Plano.json"_s));
    }

    void badDefinitions_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("expected");
        // The doubled comma is on the third line of the text, counted from 1.
        QTest::newRow("syntax error names the line")
            << QByteArray("{\n  \"title\": \"X\",\n  \"sort\": [\"A\",,]\n}\n")
            << QStringList{u"Quebrado.json"_s, u"linha 3"_s};
        QTest::newRow("unterminated")
            << QByteArray("{\n\"title\": \"X\"\n") << QStringList{u"Quebrado.json"_s, u"linha 3"_s};
        // Two misspelt keys at different depths, each reported with its own line: "titel" on 3 and
        // "widht" on 4. A loader that stopped at the first would fail this row.
        QTest::newRow("unknown keys are all named")
            << QByteArray("{\n \"title\": \"X\",\n \"titel\": 1,\n \"columns\": [ { \"field\": "
                          "\"A\", \"widht\": 3 } ]\n}")
            << QStringList{u"Quebrado.json"_s, u"\"titel\""_s, u"linha 3"_s, u"\"widht\""_s,
                           u"linha 4"_s};
        QTest::newRow("wrong value type") << QByteArray("{ \"page\": { \"orientation\": 3 } }")
                                          << QStringList{u"\"orientation\""_s};
        QTest::newRow("unknown class column")
            << QByteArray("{ \"classColumns\": [ { \"field\": \"XXSERV\" } ] }")
            << QStringList{u"XXSERV"_s};
        QTest::newRow("class groups lacking a column")
            << QByteArray("{ \"classGroups\": {\n \"heading\": \"SG\", \"code\": \"CD\" } }")
            << QStringList{u"linha 1: falta \"description\""_s, u"\"cycle\""_s};
        QTest::newRow("data columns with an unknown key")
            << QByteArray("{ \"dataColumns\": {\n \"branch\": \"B\",\n \"filial\": \"F\" } }")
            << QStringList{u"linha 3"_s, u"\"filial\""_s, u"\"dataColumns\""_s};
        QTest::newRow("leg columns not a list")
            << QByteArray("{ \"dataColumns\": { \"legs\": \"A\" } }")
            << QStringList{u"\"legs\""_s, u"lista"_s};
        QTest::newRow("unknown page size")
            << QByteArray("{ \"page\": { \"size\": \"B99\" } }") << QStringList{u"B99"_s};
        QTest::newRow("not an object") << QByteArray("[1, 2]") << QStringList{u"objeto"_s};
        // Values a hand may leave that no page can print: each refused with its own line,
        // not the line where the same key first appears.
        QTest::newRow("decimals beyond reason")
            << QByteArray("{ \"columns\": [\n { \"field\": \"A\", \"decimals\": 2 },\n"
                          " { \"field\": \"B\", \"decimals\": 2000000000 } ] }")
            << QStringList{u"linha 3: \"decimals\""_s, u"de 0 a 17"_s};
        QTest::newRow("fractional decimals")
            << QByteArray("{ \"columns\": [ { \"field\": \"A\", \"decimals\": 2.5 } ] }")
            << QStringList{u"\"decimals\""_s, u"inteiro"_s};
        QTest::newRow("column wider than any paper")
            << QByteArray("{ \"columns\": [\n { \"field\": \"A\", \"width\": 10 },\n"
                          " { \"field\": \"B\", \"width\": 1e9 } ] }")
            << QStringList{u"linha 3: \"width\""_s};
        QTest::newRow("negative width")
            << QByteArray("{ \"classColumns\": [ { \"field\": \"CDSERV\", \"width\": -4 } ] }")
            << QStringList{u"\"width\""_s};
        QTest::newRow("font of no size") << QByteArray("{ \"fonts\": {\n \"body\": 0 } }")
                                         << QStringList{u"linha 2: \"body\""_s};
        QTest::newRow("font taller than a page")
            << QByteArray("{ \"fonts\": { \"title\": 5000 } }") << QStringList{u"\"title\""_s};
        QTest::newRow("margin beyond reason")
            << QByteArray("{ \"page\": { \"margins\": { \"left\": 1e300 } } }")
            << QStringList{u"\"left\""_s};
        // A4 upright is 210 mm wide and the margins take 110 + 100 = 210, leaving no width at all.
        // Each margin passes by itself; their sum against the paper is what fails.
        QTest::newRow("margins that leave no room")
            << QByteArray("{ \"page\": { \"size\": \"A4\", \"orientation\": \"portrait\",\n"
                          " \"margins\": { \"left\": 110, \"right\": 100 } } }")
            << QStringList{u"linha 2"_s, u"margens"_s, u"210 × 297"_s};
        QTest::newRow("sort by something that is no field")
            << QByteArray("{ \"sort\": [\"A\",\n {\"x\": 1}] }")
            << QStringList{u"linha 2"_s, u"\"sort\""_s};
        // 1 << 20 is 1,048,576 characters, far over the limit of 100 that the message states.
        QTest::newRow("font family of a megabyte")
            << "{ \"fonts\": { \"family\": \"" + QByteArray(1 << 20, 'x') + "\" } }"
            << QStringList{u"\"family\""_s, u"100 caracteres"_s};
    }
    void badDefinitions()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, expected);
        QTemporaryDir tmp;
        // The file name becomes part of the error text, which some rows look for.
        write(tmp.filePath(u"Kiv330/Quebrado.json"_s), json);
        const ReportCatalog catalog(tmp.path(), u"Kiv330"_s);
        const QString error = errorOf([&] { catalog.load(u"Quebrado"_s); });
        // Each part is looked for by itself, so the wording between the parts may change without
        // breaking a row. On a failure the whole message is printed.
        for (const QString& part : expected)
            QVERIFY2(error.contains(part), qPrintable(error));
    }

    void safeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << u"Plano de Abastecimento Global"_s
                               << u"Plano de Abastecimento Global"_s;
        // The slashes and the leading dots go and the rest is joined: "../../etc/passwd" gives
        // "etcpasswd".
        QTest::newRow("parent") << u"../../etc/passwd"_s << u"etcpasswd"_s;
        QTest::newRow("backslashes") << u"..\\..\\Windows\\x"_s << u"Windowsx"_s;
        // The control characters are removed, not turned into spaces, so the two words join.
        QTest::newRow("control characters") << u"Plano\n\t\u0001Novo"_s << u"PlanoNovo"_s;
        QTest::newRow("accents kept") << u"Relação Sábado"_s << u"Relação Sábado"_s;
        // Nothing usable is left, so the result is empty. save() must refuse such a name, which
        // saveStaysInsideFolder() checks with "../..".
        QTest::newRow("only dots") << u"..."_s << QString();
        QTest::newRow("absolute") << u"/tmp/x"_s << u"tmpx"_s;
    }
    void safeNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(ReportCatalog::safeFileName(name), safe);
    }

    // A name with "../" is saved inside the report code's folder of the user's copies, never
    // beside it, and never in the shared folder.
    void saveStaysInsideFolder()
    {
        QTemporaryDir tmp;
        const ReportCatalog catalog(tmp.filePath(u"reports"_s), u"Kiv330"_s,
                                    tmp.filePath(u"user"_s));
        ReportDefinition d;
        d.title = u"Escapando"_s;
        // save() returns the name it really used, which is the one to load by afterwards.
        const QString saved = catalog.save(u"../../Escapando"_s, d);
        QCOMPARE(saved, u"Escapando"_s);
        QVERIFY(QFileInfo::exists(tmp.filePath(u"user/Kiv330/Escapando.json"_s)));
        // The shared root did not exist before the save, and saving must not even create it.
        QVERIFY(!QFileInfo::exists(tmp.filePath(u"reports"_s)));
        // One step up from the report code's folder is the user root and two steps up is the
        // temporary root. No file may lie in either, which covers both "../" of the name.
        QCOMPARE(QDir(tmp.path()).entryList(QDir::Files), QStringList());
        QCOMPARE(QDir(tmp.filePath(u"user"_s)).entryList(QDir::Files), QStringList());
        QCOMPARE(catalog.names(), QStringList{u"Escapando"_s});
        QCOMPARE(catalog.load(u"Escapando"_s).title, u"Escapando"_s);
        QVERIFY(!errorOf([&] { catalog.save(u"../.."_s, d); }).isEmpty());
    }

    // The user's copy of a name stands in for the shared one; both folders' names are listed
    // once; dropping the copy brings the shared definition back and leaves it in place.
    void userCopyTakesPrecedence()
    {
        QTemporaryDir tmp;
        write(tmp.filePath(u"shared/Kiv330/Plano.json"_s), "{ \"title\": \"Compartilhado\" }");
        write(tmp.filePath(u"shared/Kiv330/Semanal.json"_s), "{ \"title\": \"Semanal\" }");
        write(tmp.filePath(u"user/Kiv330/Plano.json"_s), "{ \"title\": \"Meu\" }");
        write(tmp.filePath(u"user/Kiv330/avulso.json"_s), "{ \"title\": \"Avulso\" }");
        const ReportCatalog catalog(tmp.filePath(u"shared"_s), u"Kiv330"_s,
                                    tmp.filePath(u"user"_s));

        // Sorted without regard to case, since "avulso" comes before "Plano". "Plano" is in both
        // folders and is listed once.
        QCOMPARE(catalog.names(), (QStringList{u"avulso"_s, u"Plano"_s, u"Semanal"_s}));
        QCOMPARE(catalog.load(u"Plano"_s).title, u"Meu"_s);
        QCOMPARE(catalog.filePath(u"Plano"_s), tmp.filePath(u"user/Kiv330/Plano.json"_s));
        QCOMPARE(catalog.load(u"Semanal"_s).title, u"Semanal"_s);

        QVERIFY(catalog.removeUserCopy(u"Plano"_s));
        QCOMPARE(catalog.load(u"Plano"_s).title, u"Compartilhado"_s);
        // The copy is gone by now, so there is nothing to remove. The result tells whether a
        // user's copy was removed, not whether the name exists.
        QVERIFY(!catalog.removeUserCopy(u"Plano"_s));
        QVERIFY(!catalog.removeUserCopy(u"Semanal"_s)); // a shared definition is never removed
        QVERIFY(QFileInfo::exists(tmp.filePath(u"shared/Kiv330/Plano.json"_s)));
        QVERIFY(QFileInfo::exists(tmp.filePath(u"shared/Kiv330/Semanal.json"_s)));
    }

    // Saving writes the user's copy whether or not the shared folder could be written; a user
    // folder that is the shared folder is refused.
    void saveNeverWritesShared_data()
    {
        // The two flags are never both set: with one folder for both roles the save is refused
        // whatever the permissions are.
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("userIsShared");
        QTest::newRow("writable shared folder") << false << false;
        QTest::newRow("read-only shared folder") << true << false;
        QTest::newRow("user folder is the shared one") << false << true;
    }
    void saveNeverWritesShared()
    {
        QFETCH(bool, readOnly);
        QFETCH(bool, userIsShared);
        QTemporaryDir tmp;
        const QByteArray original = "{ \"title\": \"Compartilhado\" }";
        const QString shared = tmp.filePath(u"shared/Kiv330/Plano.json"_s);
        write(shared, original);
        // Read and enter for everyone, write for no one. This is the mode of the folder, set below
        // apart from that of the file.
        const auto folderMode = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        if (readOnly) {
            QVERIFY(QFile::setPermissions(shared,
                                          QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
            // The folder is locked as well as the file, because on Unix a file can be replaced by
            // renaming another over it with write access to the folder alone. It comes after
            // write(), which needs the folder writable.
            QVERIFY(QFile::setPermissions(tmp.filePath(u"shared/Kiv330"_s), folderMode));
        }
        const QString user = userIsShared ? tmp.filePath(u"shared"_s) : tmp.filePath(u"user"_s);
        const ReportCatalog catalog(tmp.filePath(u"shared"_s), u"Kiv330"_s, user);
        // Loaded before the save, so the definition starts from the shared file and differs from
        // it by the title alone.
        ReportDefinition d = catalog.load(u"Plano"_s);
        d.title = u"Meu"_s;

        if (userIsShared) {
            QVERIFY(!errorOf([&] { catalog.save(u"Plano"_s, d); }).isEmpty());
        } else {
            QCOMPARE(catalog.save(u"Plano"_s, d), u"Plano"_s);
            QCOMPARE(catalog.load(u"Plano"_s).title, u"Meu"_s);
            QVERIFY(QFileInfo::exists(tmp.filePath(u"user/Kiv330/Plano.json"_s)));
        }
        // Checked by content: as root, a read-only mode does not stop a write.
        QFile f(shared);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), original);
        // A temporary or backup file beside the shared definition would count as writing there
        // too.
        QCOMPARE(QDir(tmp.filePath(u"shared/Kiv330"_s)).entryList(QDir::Files),
                 QStringList{u"Plano.json"_s});
        // The owner gets write access back, or QTemporaryDir could not delete the folder's content
        // when it goes out of scope.
        QFile::setPermissions(tmp.filePath(u"shared/Kiv330"_s), folderMode | QFile::WriteOwner);
    }

    // The shared definitions are found beside the program (the build tree mirrors the
    // installed layout), not through a path of the checkout.
    void defaultDirectoryIsBesideTheProgram()
    {
        // The expected path goes up from the program's folder; cleanPath() resolves the ".." so
        // that the two texts can be equal.
        QCOMPARE(defaultReportsDirectory(), QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                                            u"/../share/kiv33000/reports"_s));
        // The path alone proves little: the build must also have put the shipped definitions
        // there.
        QVERIFY(
            QFileInfo(defaultReportsDirectory() + u"/Kiv330/Plano de Abastecimento Global.json"_s)
                .exists());
    }

    void defaultUserDirectoryIsTheUsersDataFolder()
    {
        // Both sides are worked out in test mode, so this compares the rule for the folder and not
        // a fixed path.
        QCOMPARE(ReportCatalog::defaultUserDirectory(),
                 QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/reports"_s);
        // A catalog made without a user folder uses the default one and adds the report code to
        // it.
        QVERIFY(ReportCatalog(u"x"_s, u"Kiv330"_s).userFolder().endsWith(u"/reports/Kiv330"_s));
    }
};

// The guiless main creates a QCoreApplication, which applicationDirPath() needs; nothing here
// draws, so the test runs without a display.
QTEST_GUILESS_MAIN(TestDefinition)
#include "tst_definition.moc"
