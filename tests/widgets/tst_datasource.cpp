#include "dataset/ClientDataset.h"
#include "widgets/TDataSource.h"

#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The dataset adapter: what it shows follows the dataset's notices, stays as it was while the
// dataset's controls are disabled, and is empty but stable once detached.
class TestDataSource : public QObject
{
    Q_OBJECT

    std::unique_ptr<ClientDataset> cds;

    static DataPacket companies(const QStringList& names)
    {
        DataPacket p;
        p.fields = {{u"IDCHECK"_s, FieldType::String, 1},
                    {u"CDCIA"_s, FieldType::String, 4},
                    {u"DSCIA"_s, FieldType::String, 57}};
        int code = 1;
        for (const QString& n : names)
            p.rows.append({u"N"_s, QString::number(code++), n});
        return p;
    }

    static QStringList column(const QAbstractItemModel& m, int col)
    {
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.index(r, col).data().toString();
        return out;
    }

    static void setCheck(ClientDataset& ds, int row, const QString& value)
    {
        ds.setCurrentRow(row);
        ds.edit();
        ds.setValue(u"IDCHECK"_s, value);
        ds.post();
    }

private Q_SLOTS:
    void init()
    {
        cds = std::make_unique<ClientDataset>(u"cdsCompanhia"_s);
        cds->loadPacket(companies({u"AZUL"_s, u"GOL"_s, u"TAM"_s}));
    }

    void columnsTitlesAndHiddenFields()
    {
        TDataSource dts(cds.get());
        QCOMPARE(dts.columnCount(), 3); // without a list: every field
        dts.setColumns(
            {{u"IDCHECK"_s, u"\u2714"_s, Qt::AlignCenter}, {u"DSCIA"_s, u"Companhia"_s}});
        QCOMPARE(dts.columnCount(), 2);
        QCOMPARE(dts.headerData(1, Qt::Horizontal).toString(), u"Companhia"_s);
        QCOMPARE(dts.index(0, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        QCOMPARE(column(dts, 1), (QStringList{u"AZUL"_s, u"GOL"_s, u"TAM"_s}));
        // A field that is no column is still readable from the rows shown.
        QCOMPARE(dts.fieldValue(1, u"cdcia"_s).toString(), u"2"_s);
        QCOMPARE(dts.columnOfField(u"dscia"_s), 1);
    }

    void followsTheNotices()
    {
        TDataSource dts(cds.get());
        dts.setColumns({{u"IDCHECK"_s, {}}, {u"DSCIA"_s, {}}});
        QSignalSpy changed(&dts, &QAbstractItemModel::dataChanged);
        QSignalSpy current(&dts, &TDataSource::currentRowChanged);

        setCheck(*cds, 1, u"S"_s);
        QCOMPARE(column(dts, 0), (QStringList{u"N"_s, u"S"_s, u"N"_s}));
        QVERIFY(changed.count() >= 1);
        QCOMPARE(current.last().at(0).toInt(), 1);
        QCOMPARE(dts.currentRow(), 1);

        cds->loadPacket(companies({u"LATAM"_s}));
        QCOMPARE(column(dts, 1), QStringList{u"LATAM"_s});
        cds->close();
        QCOMPARE(dts.rowCount(), 0);
    }

    void frozenWhileControlsAreDisabled()
    {
        TDataSource dts(cds.get());
        dts.setColumns({{u"IDCHECK"_s, {}}, {u"DSCIA"_s, {}}});
        QTableView view;
        view.setModel(&dts);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        cds->disableControls();
        setCheck(*cds, 0, u"S"_s);
        cds->loadPacket(companies({u"ONE"_s}));
        cds->emptyDataSet();
        // A repaint in the middle of the work reads the rows as they were.
        view.viewport()->repaint();
        QCOMPARE(dts.rowCount(), 3);
        QCOMPARE(column(dts, 0), (QStringList{u"N"_s, u"N"_s, u"N"_s}));
        QCOMPARE(column(dts, 1), (QStringList{u"AZUL"_s, u"GOL"_s, u"TAM"_s}));

        cds->loadPacket(companies({u"AVIANCA"_s, u"GOL"_s}));
        cds->enableControls();
        QCOMPARE(column(dts, 1), (QStringList{u"AVIANCA"_s, u"GOL"_s}));
    }

    void detachLeavesAnEmptyStableModel()
    {
        TDataSource dts(cds.get());
        dts.setColumns({{u"DSCIA"_s, u"Companhia"_s}});
        QTableView view;
        view.setModel(&dts);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        dts.setDataSet(nullptr);
        QCOMPARE(dts.rowCount(), 0);
        QCOMPARE(dts.columnCount(), 1);
        QCOMPARE(dts.headerData(0, Qt::Horizontal).toString(), u"Companhia"_s);
        // Notices of the old dataset no longer reach it.
        cds->loadPacket(companies({u"X"_s}));
        QCOMPARE(dts.rowCount(), 0);
        view.viewport()->repaint();

        dts.setDataSet(cds.get());
        QCOMPARE(dts.rowCount(), 1);
        cds.reset(); // a destroyed dataset detaches too
        QCOMPARE(dts.rowCount(), 0);
        QVERIFY(!dts.DataSet());
        view.viewport()->repaint();
    }
};

QTEST_MAIN(TestDataSource)
#include "tst_datasource.moc"
