#include "base/HostError.h"
#include "dataset/ClientDataset.h"
#include "host/MessageService.h"
#include "widgets/PesquisaDialog.h"
#include "widgets/TBtnPesquisa.h"
#include "widgets/TDataSource.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

using namespace Qt::Literals::StringLiterals;

// The lookup button's round trip: before-event, the modal list, a pick (or none), after-event.
class TestBtnPesquisa : public QObject
{
    Q_OBJECT

    std::shared_ptr<RecordingMessageService> messages;
    QWidget* form = nullptr;
    QLineEdit* edit = nullptr;
    QLineEdit* other = nullptr;
    TBtnPesquisa* btp = nullptr;
    ClientDataset* branches = nullptr;
    QStringList events;

    void loadBranches(int count)
    {
        DataPacket packet;
        packet.fields = {{u"CDFILIAL"_s, FieldType::String, 4, true},
                         {u"NMFILIAL"_s, FieldType::String, 30}};
        for (int i = 1; i <= count; ++i)
            packet.rows.append({u"%1"_s.arg(i, 4, 10, QLatin1Char('0')), u"Filial %1"_s.arg(i)});
        branches->loadPacket(packet);
    }

    // Works the list once it is up (the click blocks in the list's own event loop).
    void whenListShows(std::function<void(PesquisaDialog*)> work)
    {
        QTimer::singleShot(0, this, [this, work] {
            auto* list = qobject_cast<PesquisaDialog*>(QApplication::activeModalWidget());
            if (!list) {
                events << u"no list"_s;
                return;
            }
            events << u"list %1"_s.arg(list->model()->rowCount());
            // A list the work failed to close must not hang the test.
            QTimer::singleShot(3000, list, [this, list] {
                events << u"left open"_s;
                list->reject();
            });
            work(list);
        });
    }

private Q_SLOTS:
    void init()
    {
        messages = std::make_shared<RecordingMessageService>();
        MessageService::install(messages);
        events.clear();
        form = new QWidget;
        auto* layout = new QVBoxLayout(form);
        edit = new QLineEdit(form);
        btp = new TBtnPesquisa(form);
        other = new QLineEdit(form);
        layout->addWidget(edit);
        layout->addWidget(btp);
        layout->addWidget(other);
        branches = new ClientDataset(u"qryFilial"_s, form);
        loadBranches(3);
        btp->Associate(edit);
        btp->setTitle(u"Filial"_s);
        btp->setDataSource(branches);
        btp->setEmptyError(u"Filial não cadastrada."_s);
        btp->setFieldLabel(u"CDFILIAL"_s, u"Código"_s);
        btp->setFieldLabel(u"NMFILIAL"_s, u"Nome"_s);
        btp->OnBeforePesq = [this](QObject* sender, bool&) {
            QCOMPARE(sender, btp);
            events << u"before"_s;
        };
        btp->OnAfterPesq = [this](QObject* sender) {
            QCOMPARE(sender, btp);
            events << u"after %1"_s.arg(branches->asString(u"CDFILIAL"_s));
        };
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form));
        edit->setFocus();
    }

    void cleanup()
    {
        delete form;
        MessageService::install(nullptr);
    }

    void enterPicksTheHighlightedRow()
    {
        whenListShows([](PesquisaDialog* list) {
            QCOMPARE(list->windowTitle(), u"Filial"_s);
            QCOMPARE(list->model()->headerData(0, Qt::Horizontal).toString(), u"Código"_s);
            QCOMPARE(list->model()->headerData(1, Qt::Horizontal).toString(), u"Nome"_s);
            QCOMPARE(list->view()->model()->index(2, 1).data().toString(), u"Filial 3"_s);
            QTest::keyClick(list->view(), Qt::Key_Down);
            QTest::keyClick(list->view(), Qt::Key_Return);
        });
        QTest::mouseClick(btp, Qt::LeftButton);
        QCOMPARE(events, (QStringList{u"before"_s, u"list 3"_s, u"after 0002"_s}));
        QCOMPARE(branches->currentRow(), 1);
        QTRY_VERIFY(edit->hasFocus());
        QVERIFY(messages->entries().isEmpty());
    }

    void doubleClickPicks()
    {
        whenListShows([](PesquisaDialog* list) {
            QTableView* view = list->view();
            const QRect cell = view->visualRect(view->model()->index(2, 0));
            // The window system sends a press and a release before the double click.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        });
        QTest::mouseClick(btp, Qt::LeftButton);
        QCOMPARE(events, (QStringList{u"before"_s, u"list 3"_s, u"after 0003"_s}));
        QCOMPARE(branches->currentRow(), 2);
    }

    void escapeCancels()
    {
        branches->setCurrentRow(0);
        whenListShows([](PesquisaDialog* list) {
            QTest::keyClick(list->view(), Qt::Key_Down);
            QTest::keyClick(list->view(), Qt::Key_Escape);
        });
        QTest::mouseClick(btp, Qt::LeftButton);
        QCOMPARE(events, (QStringList{u"before"_s, u"list 3"_s}));
        QCOMPARE(branches->currentRow(), 0);
    }

    void listShowsEveryRowOfALongDataset()
    {
        loadBranches(250);
        int shown = -1;
        whenListShows([&shown](PesquisaDialog* list) {
            shown = list->view()->model()->rowCount();
            QTest::keyClick(list->view(), Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(list->view(), Qt::Key_Enter);
        });
        QTest::mouseClick(btp, Qt::LeftButton);
        QCOMPARE(shown, 250);
        QCOMPARE(events.last(), u"after 0250"_s);
    }

    void beforeCanStopTheLookup()
    {
        btp->OnBeforePesq = [this](QObject*, bool& proceed) {
            events << u"before"_s;
            proceed = false;
        };
        whenListShows([](PesquisaDialog* list) { list->reject(); });
        QTest::mouseClick(btp, Qt::LeftButton);
        QCoreApplication::processEvents(); // the timer finds no list
        QCOMPARE(events, (QStringList{u"before"_s, u"no list"_s}));
    }

    void emptySourceShowsItsError()
    {
        loadBranches(0);
        QTest::mouseClick(btp, Qt::LeftButton);
        QCOMPARE(events, QStringList{u"before"_s});
        QCOMPARE(messages->errors(), QStringList{u"Filial não cadastrada."_s});
    }

    void failureOfAHandlerGoesToTheHost()
    {
        btp->OnBeforePesq = [](QObject*, bool&) { throw HostError(u"falhou a consulta"_s); };
        QTest::mouseClick(btp, Qt::LeftButton);
        QCOMPARE(messages->errors(), QStringList{u"falhou a consulta"_s});
    }

    void buttonTakesNoFocus()
    {
        QCOMPARE(btp->focusPolicy(), Qt::NoFocus);
        btp->setEnabled(false);
        QTest::mouseClick(btp, Qt::LeftButton);
        QVERIFY(events.isEmpty());
    }
};

QTEST_MAIN(TestBtnPesquisa)
#include "tst_btnpesquisa.moc"
