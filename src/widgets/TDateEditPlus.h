#pragma once

#include "widgets/CalendarPopup.h"

#include <QColor>
#include <QDate>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QStringList>

class QToolButton;

// The date entry of the host's screens: a text entry for DD/MM/AAAA with a drop-down
// calendar button inside its right edge. The slashes are put in while typing; typing over a
// selected or whole date replaces it; a blank text stays possible (the screens' mandatory
// checks are what reject it). The text is drawn in
// the valid-date colour while it holds a valid date. Only the date is kept, no time of day.
//
// Exit() is raised when the focus leaves the entry for another control of the same form;
// opening the calendar, a message box or another window is no exit.
class TDateEditPlus : public QLineEdit
{
    Q_OBJECT

public:
    explicit TDateEditPlus(QWidget* parent = nullptr);

    // The date of the text; a null date when the text is blank or no valid date.
    QDate GetDate() const;
    // Shows a date as DD/MM/AAAA; a null date blanks the text.
    void SetDate(const QDate& date);
    // A non-blank text that is no valid date shows "Data inválida." through MensErro with
    // its stop flag set, which ends the current action. A blank text passes.
    void CheckValidDate() const;
    bool hasValidDate() const { return GetDate().isValid(); }

    QColor ValidDateColor() const { return m_validColor; }
    void setValidDateColor(const QColor& color);
    // The calendar's column titles, Sunday first (default "Domingo" ... "Sábado").
    QStringList WeekdayNames() const { return m_weekdayNames; }
    void setWeekdayNames(const QStringList& names);
    void setButtonGlyph(const QPixmap& glyph);
    QToolButton* dropDownButton() const { return m_button; }

    // Opens the calendar under the entry (the button, or Alt+Down); the open one or null.
    void openCalendar();
    CalendarPopup* calendar() const { return m_popup; }

Q_SIGNALS:
    void Exit();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateColour();
    void placeButton();

    QToolButton* m_button = nullptr;
    QPointer<CalendarPopup> m_popup;
    QColor m_validColor = Qt::blue;
    QStringList m_weekdayNames;
};
