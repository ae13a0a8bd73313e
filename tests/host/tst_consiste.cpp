// The shared check routines, the result check of server replies and the uncaught-failure
// routine behind every guarded event handler.
#include "host/Consiste.h"
#include "host/MessageService.h"
#include "host/UncaughtFailure.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(std::function<void()>)

class TestConsiste : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void ajusta_data();
    void ajusta();
    void emptyString_data();
    void emptyString();
    void mensErroEndsTheAction();
    void checkResultServ_data();
    void checkResultServ();
    void guarded_data();
    void guarded();
    void replacedHandler();

private:
    std::shared_ptr<RecordingMessageService> m_messages;
};

void TestConsiste::init()
{
    m_messages = std::make_shared<RecordingMessageService>();
    MessageService::install(m_messages);
}

void TestConsiste::cleanup()
{
    MessageService::install(nullptr);
    setUncaughtFailureHandler(nullptr);
}

void TestConsiste::ajusta_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("adjusted");
    QTest::newRow("short code filled on the left") << u"1"_s << 4 << u"0001"_s;
    QTest::newRow("letters too") << u"AB"_s << 4 << u"00AB"_s;
    QTest::newRow("blanks trimmed first") << u" 12 "_s << 4 << u"0012"_s;
    QTest::newRow("exact length unchanged") << u"0003"_s << 4 << u"0003"_s;
    QTest::newRow("longer code left as it is") << u"123456"_s << 4 << u"123456"_s;
    QTest::newRow("blank code becomes zeros") << u"    "_s << 4 << u"0000"_s;
}

void TestConsiste::ajusta()
{
    QFETCH(QString, code);
    QFETCH(int, n);
    QFETCH(QString, adjusted);
    QCOMPARE(Ajusta(code, n), adjusted);
}

void TestConsiste::emptyString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("empty");
    QTest::newRow("null") << QString() << true;
    QTest::newRow("empty") << u""_s << true;
    QTest::newRow("blanks") << u"    "_s << true;
    QTest::newRow("tab and blanks") << u" \t "_s << true;
    QTest::newRow("a code") << u"0001"_s << false;
    QTest::newRow("blank date mask") << u"  /  /    "_s << false;
}

void TestConsiste::emptyString()
{
    QFETCH(QString, text);
    QFETCH(bool, empty);
    QCOMPARE(EmptyString(text), empty);
}

void TestConsiste::mensErroEndsTheAction()
{
    bool after = false;
    try {
        MensErro(u"Filial deve ser informada."_s, true);
        after = true;
    } catch (const ReportedError& e) {
        QCOMPARE(e.message(), u"Filial deve ser informada."_s);
    }
    QVERIFY(!after);
    QCOMPARE(m_messages->errors(), QStringList{u"Filial deve ser informada."_s});

    MensErro(u"aviso sem parada"_s, false); // returns
    QCOMPARE(m_messages->errors().size(), 2);
}

void TestConsiste::checkResultServ_data()
{
    QTest::addColumn<QVariant>("reply");
    QTest::addColumn<bool>("show");
    QTest::addColumn<int>("index");
    QTest::addColumn<QVariant>("result"); // for a success
    QTest::addColumn<QString>("failure"); // message of the failure; empty: success
    QTest::addColumn<bool>("reported");   // the failure was shown (ReportedError)

    const QVariantList ok{0, QString(), u"pacote"_s, 42};
    const QVariantList refused{1, u"Companhia inexistente."_s};
    const QString invalid = u"Resposta inválida do servidor de aplicação."_s;
    QTest::newRow("success, index 0 gives the first payload")
        << QVariant(ok) << true << 0 << QVariant(u"pacote"_s) << QString() << false;
    QTest::newRow("success, index 1")
        << QVariant(ok) << true << 1 << QVariant(42) << QString() << false;
    QTest::newRow("success without payload")
        << QVariant(QVariantList{0, QString()}) << true << 0 << QVariant() << QString() << false;
    QTest::newRow("refused, shown")
        << QVariant(refused) << true << 0 << QVariant() << u"Companhia inexistente."_s << true;
    QTest::newRow("refused, not shown")
        << QVariant(refused) << false << 0 << QVariant() << u"Companhia inexistente."_s << false;
    QTest::newRow("malformed: not a list")
        << QVariant(u"0"_s) << true << 0 << QVariant() << invalid << true;
    QTest::newRow("malformed: one element")
        << QVariant(QVariantList{0}) << false << 0 << QVariant() << invalid << false;
    QTest::newRow("malformed: status not a number")
        << QVariant(QVariantList{u"x"_s, u"falhou"_s}) << false << 0 << QVariant() << u"falhou"_s
        << false;
}

void TestConsiste::checkResultServ()
{
    QFETCH(QVariant, reply);
    QFETCH(bool, show);
    QFETCH(int, index);
    QFETCH(QVariant, result);
    QFETCH(QString, failure);
    QFETCH(bool, reported);

    if (failure.isEmpty()) {
        QCOMPARE(CheckResultServ(reply, show, index), result);
        QVERIFY(m_messages->entries().isEmpty());
        return;
    }
    bool returned = false;
    bool wasReported = false;
    QString message;
    try {
        CheckResultServ(reply, show, index);
        returned = true;
    } catch (const ReportedError& e) {
        wasReported = true;
        message = e.message();
    } catch (const HostError& e) {
        message = e.message();
    }
    QVERIFY(!returned);
    QCOMPARE(message, failure);
    QCOMPARE(wasReported, reported);
    QCOMPARE(m_messages->errors(), reported ? QStringList{failure} : QStringList{});
}

void TestConsiste::guarded_data()
{
    QTest::addColumn<std::function<void()>>("handler");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("ordinary failure shown")
        << std::function<void()>([] { throw HostError(u"Campo 'CDSERV0003' não encontrado."_s); })
        << QStringList{u"Campo 'CDSERV0003' não encontrado."_s};
    QTest::newRow("silent stop shows nothing")
        << std::function<void()>([] { throw SilentStop(); }) << QStringList{};
    QTest::newRow("reported failure is not shown twice")
        << std::function<void()>([] { MensErro(u"Cia_Vaz"_s, true); }) << QStringList{u"Cia_Vaz"_s};
    QTest::newRow("standard exception")
        << std::function<void()>([] { throw std::runtime_error("falha"); })
        << QStringList{u"falha"_s};
    QTest::newRow("database engine failure")
        << std::function<void()>([] { throw DBEngineError(u" beta gamma"_s, {}); })
        << QStringList{u" beta gamma"_s};
    QTest::newRow("no failure") << std::function<void()>([] {}) << QStringList{};
}

void TestConsiste::guarded()
{
    QFETCH(std::function<void()>, handler);
    QFETCH(QStringList, shown);
    ::guarded(handler); // never lets the failure out
    QCOMPARE(m_messages->errors(), shown);
}

void TestConsiste::replacedHandler()
{
    int calls = 0;
    setUncaughtFailureHandler([&calls](std::exception_ptr) {
        ++calls;
        throw std::logic_error("a failing handler does not escape");
    });
    ::guarded([] { throw HostError(u"x"_s); });
    QCOMPARE(calls, 1);
    QVERIFY(m_messages->entries().isEmpty());
    setUncaughtFailureHandler(nullptr); // the default again
    ::guarded([] { throw HostError(u"y"_s); });
    QCOMPARE(m_messages->errors(), QStringList{u"y"_s});
}

QTEST_APPLESS_MAIN(TestConsiste)
#include "tst_consiste.moc"
