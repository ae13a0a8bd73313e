#include "widgets/TDateEditPlus.h"

#include "host/Consiste.h"
#include "widgets/CalendarPopup.h"
#include "widgets/FocusExitWatcher.h"
#include "widgets/WidgetImages.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString DateFormat = u"dd/MM/yyyy"_s;
// Read back with one or two digits for the day and the month ("1/2/2026" is a date too).
const QString ReadFormat = u"d/M/yyyy"_s;
constexpr int ButtonWidth = 18;
} // namespace

TDateEditPlus::TDateEditPlus(QWidget* parent)
    : QLineEdit(parent), m_weekdayNames{u"Domingo"_s, u"Segunda"_s, u"Terça"_s, u"Quarta"_s,
                                        u"Quinta"_s,  u"Sexta"_s,   u"Sábado"_s}
{
    setMaxLength(10);
    // Partial texts are allowed while typing; whether the whole is a date is checked apart.
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(u"^\\d{0,2}(/\\d{0,2}(/\\d{0,4})?)?$"_s), this));

    m_button = new QToolButton(this);
    m_button->setObjectName(u"dropDownButton"_s);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setCursor(Qt::ArrowCursor);
    m_button->setAutoRaise(false);
    m_button->setIcon(WidgetImages::iconFromGlyph(WidgetImages::calendarGlyph()));
    m_button->setIconSize(QSize(16, 16));
    setTextMargins(0, 0, ButtonWidth, 0);
    connect(m_button, &QToolButton::clicked, this, &TDateEditPlus::openCalendar);

    connect(this, &QLineEdit::textChanged, this, &TDateEditPlus::updateColour);
    connect(new FocusExitWatcher(this), &FocusExitWatcher::Exit, this, &TDateEditPlus::Exit);
    updateColour();
}

QDate TDateEditPlus::GetDate() const
{
    return QDate::fromString(text(), ReadFormat);
}

void TDateEditPlus::SetDate(const QDate& date)
{
    setText(date.isValid() ? date.toString(DateFormat) : QString());
}

void TDateEditPlus::CheckValidDate() const
{
    if (EmptyString(text()))
        return;
    if (!GetDate().isValid())
        MensErro(u"Data inválida."_s, true);
}

void TDateEditPlus::setValidDateColor(const QColor& color)
{
    m_validColor = color;
    updateColour();
}

void TDateEditPlus::setWeekdayNames(const QStringList& names)
{
    m_weekdayNames = names;
}

void TDateEditPlus::setButtonGlyph(const QPixmap& glyph)
{
    m_button->setIcon(WidgetImages::iconFromGlyph(glyph));
}

void TDateEditPlus::openCalendar()
{
    if (!isEnabled() || isReadOnly())
        return;
    if (m_popup)
        m_popup->close();
    auto* popup = new CalendarPopup(GetDate(), m_weekdayNames, this);
    m_popup = popup;
    connect(popup, &CalendarPopup::datePicked, this, [this](const QDate& date) {
        SetDate(date);
        Q_EMIT textEdited(text());
        // The entry keeps the focus the calendar borrowed.
        window()->activateWindow();
        setFocus(Qt::PopupFocusReason);
    });
    popup->adjustSize();
    popup->move(mapToGlobal(QPoint(0, height())));
    popup->show();
}

void TDateEditPlus::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) {
        openCalendar();
        return;
    }
    const QString typed = event->text();
    const QString current = text();
    const bool digit = typed.size() == 1 && typed.at(0).isDigit();
    // Inside a whole date a digit takes the place of the one under the cursor (a slash is
    // stepped over), as in a Qt date editor, rather than being refused for want of room.
    if (digit && !hasSelectedText() && current.size() == maxLength() &&
        cursorPosition() < current.size()) {
        qsizetype at = cursorPosition();
        if (current.at(at) == u'/')
            ++at;
        setSelection(int(at), 1);
        QLineEdit::keyPressEvent(event);
        return;
    }
    // A digit typed after a complete day or month puts the slash in before it.
    const qsizetype slashes = current.count(u'/');
    const QString segment = current.mid(current.lastIndexOf(u'/') + 1);
    if (digit && !hasSelectedText() && cursorPosition() == current.size() && slashes < 2 &&
        segment.size() == 2)
        insert(u"/"_s);
    QLineEdit::keyPressEvent(event);
}

void TDateEditPlus::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // As a Qt date editor: entered by the program (a screen putting the focus back after
    // "Data inválida.") the date is selected, so that typing replaces it. A click places
    // the cursor, the calendar's return and a window's re-activation leave it where it was.
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason &&
        reason != Qt::ActiveWindowFocusReason)
        selectAll();
}

void TDateEditPlus::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    placeButton();
}

void TDateEditPlus::placeButton()
{
    const int frame = 2;
    m_button->setGeometry(width() - ButtonWidth - frame + 1, frame, ButtonWidth - 1,
                          height() - 2 * frame);
}

void TDateEditPlus::updateColour()
{
    QPalette pal = palette();
    const QColor normal = QPalette().color(QPalette::Text);
    pal.setColor(QPalette::Text, hasValidDate() ? m_validColor : normal);
    setPalette(pal);
}
