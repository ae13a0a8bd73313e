#include "widgets/CalendarPopup.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {
// Month names do not follow the system's locale: the screens are in Portuguese.
const QStringList& monthNames()
{
    static const QStringList names = {u"Janeiro"_s,  u"Fevereiro"_s, u"Março"_s,    u"Abril"_s,
                                      u"Maio"_s,     u"Junho"_s,     u"Julho"_s,    u"Agosto"_s,
                                      u"Setembro"_s, u"Outubro"_s,   u"Novembro"_s, u"Dezembro"_s};
    return names;
}

constexpr int Rows = 6;
constexpr int Columns = 7;
} // namespace

CalendarPopup::CalendarPopup(const QDate& date, const QStringList& weekdayNames, QWidget* parent)
    : QFrame(parent, Qt::Popup)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::Box);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    auto* bar = new QHBoxLayout;
    auto* prior = new QToolButton(this);
    prior->setObjectName(u"priorMonth"_s);
    prior->setArrowType(Qt::LeftArrow);
    prior->setAutoRaise(true);
    auto* next = new QToolButton(this);
    next->setObjectName(u"nextMonth"_s);
    next->setArrowType(Qt::RightArrow);
    next->setAutoRaise(true);
    m_title = new QLabel(this);
    m_title->setAlignment(Qt::AlignCenter);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    bar->addWidget(prior);
    bar->addWidget(m_title, 1);
    bar->addWidget(next);
    layout->addLayout(bar);

    m_grid = new QTableWidget(Rows, Columns, this);
    m_grid->setHorizontalHeaderLabels(weekdayNames.mid(0, Columns));
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setShowGrid(false);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(18);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_grid);
    m_grid->installEventFilter(this);

    connect(prior, &QToolButton::clicked, this, [this] { showMonth(m_month.addMonths(-1)); });
    connect(next, &QToolButton::clicked, this, [this] { showMonth(m_month.addMonths(1)); });
    connect(m_grid, &QTableWidget::cellClicked, this, &CalendarPopup::pick);

    m_selected = date.isValid() ? date : QDate::currentDate();
    showMonth(m_selected);
    m_grid->resizeColumnsToContents();
    int width = m_grid->verticalHeader()->width() + 2 * m_grid->frameWidth();
    for (int c = 0; c < Columns; ++c)
        width += m_grid->columnWidth(c);
    m_grid->setFixedSize(width, m_grid->horizontalHeader()->sizeHint().height() + Rows * 18 +
                                    2 * m_grid->frameWidth());
    m_grid->setFocus();
}

QDate CalendarPopup::dateAt(int row, int column) const
{
    // Sunday-first grid: the month's first day sits in the column of its weekday.
    const int lead = m_month.dayOfWeek() % 7;
    return m_month.addDays(row * Columns + column - lead);
}

void CalendarPopup::showMonth(const QDate& anyDayOfMonth)
{
    m_month = QDate(anyDayOfMonth.year(), anyDayOfMonth.month(), 1);
    m_title->setText(u"%1 %2"_s.arg(monthNames().at(m_month.month() - 1)).arg(m_month.year()));
    for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c < Columns; ++c) {
            const QDate d = dateAt(r, c);
            auto* item = new QTableWidgetItem(QString::number(d.day()));
            item->setTextAlignment(Qt::AlignCenter);
            if (d.month() != m_month.month())
                item->setForeground(QColor(128, 128, 128));
            m_grid->setItem(r, c, item);
            if (d == m_selected)
                m_grid->setCurrentCell(r, c);
        }
    }
}

void CalendarPopup::pick(int row, int column)
{
    m_selected = dateAt(row, column);
    Q_EMIT datePicked(m_selected);
    close();
}

bool CalendarPopup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            showMonth(m_month.addMonths(key == Qt::Key_PageUp ? -1 : 1));
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void CalendarPopup::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_grid->currentRow() >= 0)
            pick(m_grid->currentRow(), m_grid->currentColumn());
        return;
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_PageUp:
        showMonth(m_month.addMonths(-1));
        return;
    case Qt::Key_PageDown:
        showMonth(m_month.addMonths(1));
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}
