#include "ScreenFixture.h"

#include "companies/CompanyList.h"
#include "screen/PlanScreenImages.h"
#include "screen/TfrmPlanoAbast.h"
#include "widgets/SystemColors.h"
#include "widgets/TDBGrid.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The company grid: its painting, compared pixel by pixel, and its mouse and keys.
class TestCompanyGrid : public QObject
{
    Q_OBJECT

    ScreenFixture* fx = nullptr;
    TfrmPlanoAbast* screen = nullptr;
    TDBGrid* grid = nullptr;

    // Rows, in DSCIA order: 0 ALFA (1), 1 BETA (2), 2 CONDOR (1), 3 DELTA (2), 4 EPSILON (3).
    QModelIndex cell(int row, int column) { return grid->model()->index(row, column); }
    QImage grabCell(int row, int column)
    {
        return grid->viewport()
            ->grab(grid->visualRect(cell(row, column)))
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    void clickCell(int row, int column)
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(cell(row, column)).center());
    }
    void clickTitle(int column)
    {
        QHeaderView* header = grid->horizontalHeader();
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    }
    void clickBox(const char* name)
    {
        auto* b = screen->findChild<QCheckBox*>(QString::fromLatin1(name));
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    }
    QString flag(int row) { return screen->logic().cdsCompanhia.valueAt(row, 0).toString(); }
    QString flags()
    {
        QString out;
        for (int r = 0; r < 5; ++r)
            out += flag(r);
        return out;
    }

    // The check cell shows `kind` at its left + 1, top, olive taken by `background`; or,
    // with no image, nothing but the background.
    void verifyCheckCell(const QImage& got, std::optional<PlanScreenImages::Check> kind,
                         const QColor& background)
    {
        QVERIFY(got.width() >= 17);
        const QImage image = kind ? PlanScreenImages::checkImage(*kind) : QImage();
        for (int y = 0; y < got.height(); ++y) {
            for (int x = 0; x < got.width(); ++x) {
                QRgb want = background.rgb();
                if (kind && x >= 1 && x - 1 < 16 && y < 16) {
                    const QRgb p = image.pixel(x - 1, y);
                    want = p == qRgb(128, 128, 0) ? background.rgb() : p;
                }
                if (got.pixel(x, y) != want)
                    QFAIL(qPrintable(u"pixel %1,%2 is %3, expected %4"_s.arg(x).arg(y).arg(
                        QColor(got.pixel(x, y)).name(), QColor(want).name())));
            }
        }
    }
    // The label's ink: the darkest pixel of a label cell.
    static int darkest(const QImage& img)
    {
        int min = 255 * 3;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c(img.pixel(x, y));
                min = qMin(min, c.red() + c.green() + c.blue());
            }
        return min;
    }

private Q_SLOTS:
    void init()
    {
        boTodos = false;
        fx = new ScreenFixture;
        screen = fx->open();
        QVERIFY(screen);
        grid = screen->findChild<TDBGrid*>(u"dbgCompanhia"_s);
        QCOMPARE(grid->model()->rowCount(), 5);
        QCOMPARE(grid->visualRect(cell(0, 0)).width(), 17);
        QCOMPARE(grid->visualRect(cell(0, 1)).width(), 250);
    }
    void cleanup()
    {
        delete fx;
        fx = nullptr;
    }

    void paintsFlagsAndHighlight()
    {
        using C = PlanScreenImages::Check;
        // After the first activation every company is unpicked; the current cell is the first.
        QCOMPARE(flags(), u"NNNNN"_s);
        verifyCheckCell(grabCell(0, 0), C::Uncheck, SystemColors::highlight());
        verifyCheckCell(grabCell(1, 0), C::Uncheck, SystemColors::infoBk());
        verifyCheckCell(grabCell(4, 0), std::nullopt, SystemColors::infoBk()); // neither type
        clickTitle(0);                                                         // pick all
        QCOMPARE(flags(), u"SSSSN"_s);
        verifyCheckCell(grabCell(1, 0), C::Check, SystemColors::infoBk());
        verifyCheckCell(grabCell(0, 0), C::Check, SystemColors::highlight());
        // A flag that is neither "S" nor "N" shows an empty cell.
        ClientDataset& cds = screen->logic().cdsCompanhia;
        cds.setCurrentRow(3);
        cds.edit();
        cds.setValue(u"IDCHECK"_s, u"?"_s);
        cds.post();
        QTRY_COMPARE(flag(3), u"?"_s);
        verifyCheckCell(grabCell(3, 0), std::nullopt, SystemColors::highlight());
    }

    void switchedOffTypeLooksFaint()
    {
        using C = PlanScreenImages::Check;
        clickTitle(0);
        clickCell(1, 1);                           // the current cell away from the national rows
        QVERIFY(darkest(grabCell(2, 1)) < 3 * 64); // black label of an active row
        clickBox("chbnacional");
        QCOMPARE(flags(), u"NSNSN"_s); // the sweep unpicked the national companies
        verifyCheckCell(grabCell(0, 0), C::DesUnCheck, SystemColors::infoBk());
        verifyCheckCell(grabCell(2, 0), C::DesUnCheck, SystemColors::infoBk());
        verifyCheckCell(grabCell(3, 0), C::Check, SystemColors::infoBk());
        // The faint label: no ink darker than the button face.
        const QColor face = SystemColors::btnFace();
        QVERIFY(darkest(grabCell(2, 1)) >= face.red() + face.green() + face.blue() - 3);
        clickBox("chbnacional");
        verifyCheckCell(grabCell(0, 0), C::Uncheck, SystemColors::infoBk());
        QVERIFY(darkest(grabCell(2, 1)) < 3 * 64);
    }

    void currentCellKeepsHighlightWithoutFocus()
    {
        clickCell(2, 1);
        QCOMPARE(grid->currentIndex(), cell(2, 1));
        screen->findChild<QWidget*>(u"chbregular"_s)->setFocus();
        QTRY_VERIFY(!grid->hasFocus());
        const QImage img = grabCell(2, 1);
        QCOMPARE(QColor(img.pixel(img.width() - 2, 1)), SystemColors::highlight());
        const QImage other = grabCell(3, 1);
        QCOMPARE(QColor(other.pixel(other.width() - 2, 1)), SystemColors::infoBk());
    }

    void clicksToggle()
    {
        clickCell(1, 0);
        QCOMPARE(flags(), u"NSNNN"_s);
        QCOMPARE(screen->logic().cdsCompanhia.currentRow(), 1);
        clickCell(1, 1); // a label cell only becomes current
        QCOMPARE(flags(), u"NSNNN"_s);
        QCOMPARE(grid->currentIndex(), cell(1, 1));
        clickCell(1, 0);
        QCOMPARE(flags(), u"NNNNN"_s);
        clickCell(4, 0); // neither national nor international
        QCOMPARE(flags(), u"NNNNN"_s);
        clickBox("chbinternacional");
        clickCell(3, 0); // a switched-off type
        QCOMPARE(flags(), u"NNNNN"_s);
    }

    void titlesSelectAll()
    {
        fx->server.clearCalls();
        clickTitle(1); // the label title: no server call, no flip
        QVERIFY(fx->server.calls(u"GetCompanhia"_s).isEmpty());
        QCOMPARE(boTodos, false);
        clickTitle(0);
        QCOMPARE(flags(), u"SSSSN"_s);
        QCOMPARE(boTodos, true);
        clickTitle(0);
        QCOMPARE(flags(), u"NNNNN"_s);
        QCOMPARE(boTodos, false);
        const auto calls = fx->server.calls(u"GetCompanhia"_s);
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls.at(0).args.mid(0, 2), (QVariantList{u"S"_s, u"S"_s}));
        QCOMPARE(calls.at(0).byRef, (QList<int>{1, 2}));
        QCOMPARE(calls.at(1).args.mid(0, 2), (QVariantList{u"N"_s, u"N"_s}));
    }

    void keys()
    {
        grid->setFocus();
        QTRY_VERIFY(grid->hasFocus());
        clickCell(1, 0);
        QCOMPARE(flags(), u"NSNNN"_s);
        QTest::keyClick(grid, Qt::Key_Space);
        QCOMPARE(flags(), u"NNNNN"_s);
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Space);
        QCOMPARE(flags(), u"NNSNN"_s);
        QTest::keyClick(grid, Qt::Key_Space, Qt::ControlModifier); // select all
        QCOMPARE(flags(), u"SSSSN"_s);
        QCOMPARE(boTodos, true);
        // The reloaded list stands on its first row; Tab walks the cells row by row.
        QCOMPARE(grid->currentIndex(), cell(0, 0));
        QTest::keyClick(grid, Qt::Key_Tab);
        QCOMPARE(grid->currentIndex(), cell(0, 1));
        QTest::keyClick(grid, Qt::Key_Space); // nothing in the label column
        QCOMPARE(flags(), u"SSSSN"_s);
        QTest::keyClick(grid, Qt::Key_Tab);
        QCOMPARE(grid->currentIndex(), cell(1, 0));
        QCOMPARE(screen->logic().cdsCompanhia.currentRow(), 1);
        QTest::keyClick(grid, Qt::Key_Backtab);
        QCOMPARE(grid->currentIndex(), cell(0, 1));
        QTest::keyClick(grid, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(grid->currentIndex(), cell(0, 0));
        QVERIFY(grid->hasFocus());
        // Ctrl+Space on a row of a switched-off type does nothing.
        clickBox("chbinternacional");
        grid->setFocus();
        clickCell(3, 0);
        fx->server.clearCalls();
        QTest::keyClick(grid, Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(fx->server.calls(u"GetCompanhia"_s).isEmpty());
        QCOMPARE(boTodos, true);
    }

    void frozenDuringRunAndClosedList()
    {
        ClientDataset& cds = screen->logic().cdsCompanhia;
        cds.disableControls();
        cds.close();
        QCOMPARE(grid->model()->rowCount(), 5); // stays as it was
        cds.enableControls();
        QCOMPARE(grid->model()->rowCount(), 0); // a closed list: titles, no rows
        QCOMPARE(grid->horizontalHeader()->count(), 2);
    }
};

QTEST_MAIN(TestCompanyGrid)
#include "tst_companygrid.moc"
