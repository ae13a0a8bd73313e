#include "batch/UserInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A line edit that remembers why it last got the focus.
class ReasonEdit : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;
    Qt::FocusReason reason = Qt::OtherFocusReason;

protected:
    void focusInEvent(QFocusEvent* e) override
    {
        reason = e->reason();
        QLineEdit::focusInEvent(e);
    }
};

} // namespace

// The batch's user input: clicks give the focus as a user's do, keys type and edit, and the
// window is waited for until it is active.
class TestUserInput : public QObject
{
    Q_OBJECT

    QWidget m_window;
    ReasonEdit* m_first = nullptr;
    ReasonEdit* m_second = nullptr;
    QWidget* m_clickFrame = nullptr;
    QLabel* m_label = nullptr;
    QCheckBox* m_box = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        auto* layout = new QVBoxLayout(&m_window);
        layout->addWidget(m_first = new ReasonEdit(&m_window));
        layout->addWidget(m_second = new ReasonEdit(&m_window));
        // A frame that takes focus by click, with a label that takes none.
        m_clickFrame = new QWidget(&m_window);
        m_clickFrame->setFocusPolicy(Qt::ClickFocus);
        m_clickFrame->setMinimumSize(100, 40);
        m_label = new QLabel(u"rótulo"_s, m_clickFrame);
        layout->addWidget(m_clickFrame);
        layout->addWidget(m_box = new QCheckBox(u"caixa"_s, &m_window));
        m_window.show();
        QApplication::setActiveWindow(&m_window);
        QVERIFY(UserInput::waitUntilActive(&m_window, 2s));
    }

    void clickGivesTheFocusAsAUsersDoes()
    {
        m_first->setFocus(Qt::TabFocusReason);
        UserInput::click(m_second);
        QVERIFY(m_second->hasFocus());
        QCOMPARE(m_second->reason, Qt::MouseFocusReason);
        // Up from a widget that takes no focus to the first that takes it by click.
        UserInput::click(m_label, QPoint(1, 1));
        QVERIFY(m_clickFrame->hasFocus());
    }

    void keysTypeOverTheSelection()
    {
        m_first->setText(u"0002"_s);
        UserInput::click(m_first);
        UserInput::key(m_first, Qt::Key_A, Qt::ControlModifier, u"a"_s);
        UserInput::type(m_first, u"06/03/2024"_s);
        QCOMPARE(m_first->text(), u"06/03/2024"_s);
        UserInput::key(m_first, Qt::Key_A, Qt::ControlModifier, u"a"_s);
        UserInput::key(m_first, Qt::Key_Backspace, Qt::NoModifier, u"\b"_s);
        QCOMPARE(m_first->text(), QString());
    }

    void twoClicksAreTwoSingleClicks()
    {
        m_box->setChecked(false);
        int clicks = 0;
        connect(m_box, &QCheckBox::clicked, this, [&clicks] { ++clicks; });
        UserInput::clickIndicator(m_box);
        QVERIFY(m_box->isChecked());
        UserInput::clickIndicator(m_box);
        QVERIFY(!m_box->isChecked());
        QCOMPARE(clicks, 2);
    }
};

QTEST_MAIN(TestUserInput)
#include "tst_userinput.moc"
