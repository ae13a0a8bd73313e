#include "host/Consiste.h"
#include "host/MessageService.h"
#include "widgets/CalendarPopup.h"
#include "widgets/TDateEditPlus.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

// The date entry as a user types into it, leaves it and picks from its calendar.
class TestDateEditPlus : public QObject
{
    Q_OBJECT

    std::shared_ptr<RecordingMessageService> messages;
    QWidget* form = nullptr;
    TDateEditPlus* dep = nullptr;
    QLineEdit* other = nullptr;

private Q_SLOTS:
    void init()
    {
        messages = std::make_shared<RecordingMessageService>();
        MessageService::install(messages);
        form = new QWidget;
        auto* layout = new QVBoxLayout(form);
        dep = new TDateEditPlus(form);
        dep->resize(100, 21);
        other = new QLineEdit(form);
        layout->addWidget(dep);
        layout->addWidget(other);
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        dep->setFocus();
    }

    void cleanup()
    {
        delete form;
        MessageService::install(nullptr);
    }

    void typing_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("digits only, slashes put in")
            << u"01022026"_s << u"01/02/2026"_s << QDate(2026, 2, 1);
        QTest::newRow("slashes typed") << u"29/02/2024"_s << u"29/02/2024"_s << QDate(2024, 2, 29);
        QTest::newRow("short day and month") << u"1/2/2026"_s << u"1/2/2026"_s << QDate(2026, 2, 1);
        QTest::newRow("letters refused") << u"1a2b"_s << u"12"_s << QDate();
        QTest::newRow("no such day") << u"31022026"_s << u"31/02/2026"_s << QDate();
        QTest::newRow("too long") << u"010220261"_s << u"01/02/2026"_s << QDate(2026, 2, 1);
    }

    void typing()
    {
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QTest::keyClicks(dep, keys);
        QCOMPARE(dep->text(), text);
        QCOMPARE(dep->GetDate(), date);
    }

    void typingReplacesTheSelection_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole date, digits") << 0 << 10 << u"25122027"_s << u"25/12/2027"_s;
        QTest::newRow("whole date, slashes") << 0 << 10 << u"1/3/2027"_s << u"1/3/2027"_s;
        QTest::newRow("day") << 0 << 2 << u"25"_s << u"25/12/2026"_s;
        QTest::newRow("month") << 3 << 2 << u"01"_s << u"18/01/2026"_s;
        QTest::newRow("year") << 6 << 4 << u"2027"_s << u"18/12/2027"_s;
    }

    // A selected date, or a selected part of it, gives way to what is typed over it.
    void typingReplacesTheSelection()
    {
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        dep->SetDate(QDate(2026, 12, 18));
        dep->setSelection(start, length);
        QTest::keyClicks(dep, keys);
        QCOMPARE(dep->text(), text);
    }

    // Entered by the keyboard or by the program, the date is selected: typing replaces it.
    void typingAfterEnteringReplaces_data()
    {
        QTest::addColumn<int>("reason");
        QTest::newRow("tab") << int(Qt::TabFocusReason);
        QTest::newRow("shortcut") << int(Qt::ShortcutFocusReason);
        QTest::newRow("program") << int(Qt::OtherFocusReason);
    }

    void typingAfterEnteringReplaces()
    {
        QFETCH(int, reason);
        dep->SetDate(QDate(2026, 12, 18));
        other->setFocus();
        QVERIFY(other->hasFocus());
        dep->setFocus(Qt::FocusReason(reason));
        QVERIFY(dep->hasFocus());
        QTest::keyClicks(dep, u"01022027"_s);
        QCOMPARE(dep->text(), u"01/02/2027"_s);
        QCOMPARE(dep->GetDate(), QDate(2027, 2, 1));
    }

    // A click leaves the cursor where it lands: a digit there overwrites, at the end it is
    // refused (the date is whole).
    void typingInsideAWholeDateOverwrites_data()
    {
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::newRow("day") << 0 << u"25"_s << u"25/12/2026"_s;
        QTest::newRow("month, over the slash") << 2 << u"01"_s << u"18/01/2026"_s;
        QTest::newRow("day into the year") << 0 << u"010220"_s << u"01/02/2026"_s;
        QTest::newRow("at the end") << 10 << u"3"_s << u"18/12/2026"_s;
    }

    void typingInsideAWholeDateOverwrites()
    {
        QFETCH(int, cursor);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        dep->SetDate(QDate(2026, 12, 18));
        dep->setCursorPosition(cursor);
        QTest::keyClicks(dep, keys);
        QCOMPARE(dep->text(), text);
    }

    void setDateShowsItAndBlankClears()
    {
        dep->SetDate(QDate(2026, 12, 18));
        QCOMPARE(dep->text(), u"18/12/2026"_s);
        QCOMPARE(dep->GetDate(), QDate(2026, 12, 18));
        dep->SetDate(QDate());
        QCOMPARE(dep->text(), QString());
        QVERIFY(dep->GetDate().isNull());
        // The user can always blank the entry again.
        dep->SetDate(QDate(2026, 1, 5));
        dep->selectAll();
        QTest::keyClick(dep, Qt::Key_Backspace);
        QCOMPARE(dep->text(), QString());
    }

    void checkValidDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("passes");
        QTest::newRow("blank") << QString() << true;
        QTest::newRow("valid") << u"28/02/2026"_s << true;
        QTest::newRow("leap day") << u"29/02/2024"_s << true;
        QTest::newRow("no leap day") << u"29/02/2026"_s << false;
        QTest::newRow("month 13") << u"10/13/2026"_s << false;
        QTest::newRow("partial") << u"10/1"_s << false;
    }

    void checkValidDate()
    {
        QFETCH(QString, text);
        QFETCH(bool, passes);
        dep->setText(text);
        bool ended = false;
        try {
            dep->CheckValidDate();
        } catch (const ReportedError& e) {
            ended = true;
            QCOMPARE(e.message(), u"Data inválida."_s);
        }
        QCOMPARE(ended, !passes);
        QCOMPARE(messages->errors(), passes ? QStringList() : QStringList{u"Data inválida."_s});
    }

    void validDateColour()
    {
        const QColor normal = dep->palette().color(QPalette::Text);
        QVERIFY(normal != QColor(Qt::blue));
        QTest::keyClicks(dep, u"0102202"_s);
        QCOMPARE(dep->palette().color(QPalette::Text), normal);
        QTest::keyClicks(dep, u"6"_s);
        QCOMPARE(dep->palette().color(QPalette::Text), QColor(Qt::blue));
        QTest::keyClick(dep, Qt::Key_Backspace);
        QCOMPARE(dep->palette().color(QPalette::Text), normal);
    }

    void exitOnlyWhenTheFocusMovesOn()
    {
        QSignalSpy exits(dep, &TDateEditPlus::Exit);
        // The drop-down button takes no focus and the calendar is another window.
        QTest::mouseClick(dep->dropDownButton(), Qt::LeftButton);
        QVERIFY(dep->calendar());
        QVERIFY(QTest::qWaitForWindowExposed(dep->calendar()));
        QTest::keyClick(dep->calendar(), Qt::Key_Escape);
        QTRY_VERIFY(!dep->calendar());
        QCOMPARE(exits.count(), 0);
        QTest::keyClick(dep, Qt::Key_Tab);
        QVERIFY(other->hasFocus());
        QCOMPARE(exits.count(), 1);
    }

    void calendarShowsWeekdayNamesAndPicks()
    {
        dep->SetDate(QDate(2026, 12, 18));
        QTest::keyClick(dep, Qt::Key_Down, Qt::AltModifier);
        CalendarPopup* popup = dep->calendar();
        QVERIFY(popup);
        QTableWidget* grid = popup->grid();
        QStringList titles;
        for (int c = 0; c < grid->columnCount(); ++c)
            titles << grid->horizontalHeaderItem(c)->text();
        QCOMPARE(titles, (QStringList{u"Domingo"_s, u"Segunda"_s, u"Terça"_s, u"Quarta"_s,
                                      u"Quinta"_s, u"Sexta"_s, u"Sábado"_s}));
        // 1 December 2026 is a Tuesday: the first row holds 29, 30 November, then 1 December.
        QCOMPARE(grid->item(0, 2)->text(), u"1"_s);
        QCOMPARE(grid->item(0, 0)->text(), u"29"_s);
        // 25 December 2026, a Friday, in the fourth row.
        const QRect cell = grid->visualItemRect(grid->item(3, 5));
        QCOMPARE(grid->item(3, 5)->text(), u"25"_s);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTRY_VERIFY(!dep->calendar());
        QCOMPARE(dep->GetDate(), QDate(2026, 12, 25));
        QVERIFY(dep->hasFocus());
    }

    void calendarEnterPicksAndEscapeKeeps()
    {
        dep->SetDate(QDate(2026, 3, 10));
        QTest::mouseClick(dep->dropDownButton(), Qt::LeftButton);
        QVERIFY(dep->calendar());
        QTest::keyClick(dep->calendar()->grid(), Qt::Key_Right);
        QTest::keyClick(dep->calendar()->grid(), Qt::Key_Return);
        QTRY_VERIFY(!dep->calendar());
        QCOMPARE(dep->GetDate(), QDate(2026, 3, 11));

        QTest::mouseClick(dep->dropDownButton(), Qt::LeftButton);
        QTest::keyClick(dep->calendar()->grid(), Qt::Key_Right);
        QTest::keyClick(dep->calendar()->grid(), Qt::Key_Escape);
        QTRY_VERIFY(!dep->calendar());
        QCOMPARE(dep->GetDate(), QDate(2026, 3, 11));
    }

    // Page Up and Page Down show the month before and after, as the help says.
    void calendarPageKeysChangeTheMonth()
    {
        dep->SetDate(QDate(2026, 3, 10));
        QTest::mouseClick(dep->dropDownButton(), Qt::LeftButton);
        CalendarPopup* popup = dep->calendar();
        QVERIFY(popup);
        QTest::keyClick(popup->grid(), Qt::Key_PageDown);
        QCOMPARE(popup->shownMonth(), QDate(2026, 4, 1));
        QTest::keyClick(popup->grid(), Qt::Key_PageUp);
        QTest::keyClick(popup->grid(), Qt::Key_PageUp);
        QCOMPARE(popup->shownMonth(), QDate(2026, 2, 1));
        QTest::keyClick(popup->grid(), Qt::Key_Escape);
        QTRY_VERIFY(!dep->calendar());
        QCOMPARE(dep->GetDate(), QDate(2026, 3, 10));
    }
};

QTEST_MAIN(TestDateEditPlus)
#include "tst_dateeditplus.moc"
