#pragma once

#include <QDialog>

class ClientDataset;
class QTableView;
class TDataSource;

// The modal list of a lookup button: every row of the data source, a column per field
// titled with its label. Double click or Enter picks the highlighted row, which becomes the
// dataset's current record; Esc closes the list without a pick.
class PesquisaDialog : public QDialog
{
    Q_OBJECT

public:
    PesquisaDialog(ClientDataset* dataSet, const QString& title, const QStringList& fields,
                   const QStringList& labels, QWidget* parent = nullptr);

    QTableView* view() const { return m_view; }
    TDataSource* model() const { return m_model; }
    int pickedRow() const { return m_picked; } // -1 until a row is picked

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pick();

    ClientDataset* m_dataSet;
    TDataSource* m_model = nullptr;
    QTableView* m_view = nullptr;
    int m_picked = -1;
};
