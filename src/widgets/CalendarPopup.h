#pragma once

#include <QDate>
#include <QFrame>
#include <QStringList>

class QLabel;
class QTableWidget;

// The drop-down calendar of the date entry: one month, a column per weekday (Sunday first)
// titled with the entry's weekday names, buttons for the previous and next month. A click on
// a day, or Enter, picks it; Esc or a click outside closes it without a pick.
class CalendarPopup : public QFrame
{
    Q_OBJECT

public:
    CalendarPopup(const QDate& date, const QStringList& weekdayNames, QWidget* parent = nullptr);

    QDate selectedDate() const { return m_selected; }
    QDate shownMonth() const { return m_month; }
    void showMonth(const QDate& anyDayOfMonth);
    QTableWidget* grid() const { return m_grid; }

Q_SIGNALS:
    void datePicked(const QDate& date);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The day grid would take Page Up and Page Down for itself: they change the month.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pick(int row, int column);
    QDate dateAt(int row, int column) const;

    QDate m_month; // first day of the shown month
    QDate m_selected;
    QLabel* m_title = nullptr;
    QTableWidget* m_grid = nullptr;
};
