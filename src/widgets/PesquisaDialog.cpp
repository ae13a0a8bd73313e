#include "widgets/PesquisaDialog.h"

#include "dataset/ClientDataset.h"
#include "widgets/TDataSource.h"
#include "widgets/WindowPlacement.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

PesquisaDialog::PesquisaDialog(ClientDataset* dataSet, const QString& title,
                               const QStringList& fields, const QStringList& labels,
                               QWidget* parent)
    : QDialog(parent), m_dataSet(dataSet)
{
    setObjectName(u"PesquisaDialog"_s);
    setWindowTitle(title);
    setModal(true);

    m_model = new TDataSource(this);
    QList<TDataSource::Column> columns;
    for (int i = 0; i < fields.size(); ++i)
        columns.append({fields.at(i), labels.value(i)});
    m_model->setColumns(columns);
    m_model->setDataSet(dataSet);

    m_view = new QTableView(this);
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 4);
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->resizeColumnsToContents();
    m_view->installEventFilter(this);
    connect(m_view, &QTableView::doubleClicked, this, &PesquisaDialog::pick);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_view);
    resize(qMax(360, m_view->horizontalHeader()->length() + 40), 300);
    WindowPlacement::remember(this, objectName());

    const int start = qMax(0, m_model->currentRow());
    if (m_model->rowCount() > 0)
        m_view->selectRow(start);
    m_view->setFocus();
}

bool PesquisaDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            pick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PesquisaDialog::pick()
{
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid())
        return;
    m_picked = current.row();
    if (m_dataSet)
        m_dataSet->setCurrentRow(m_picked);
    accept();
}
