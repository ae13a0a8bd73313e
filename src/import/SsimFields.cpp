#include "import/SsimFields.h"

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                  "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

bool digits(const QByteArray& text)
{
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return !text.isEmpty();
}

QString shown(const QByteArray& text)
{
    return QString::fromLatin1(text);
}

} // namespace

std::optional<QDate> SsimFields::date(const QByteArray& text, bool openAllowed, QString* fault)
{
    if (text == "00XXX00") {
        if (openAllowed)
            return QDate();
        *fault = u"a data não pode ficar em aberto (\"00XXX00\") aqui"_s;
        return std::nullopt;
    }
    int month = 0;
    for (int m = 0; m < 12; ++m) {
        if (text.mid(2, 3) == months[m])
            month = m + 1;
    }
    if (text.size() != 7 || !digits(text.left(2)) || !digits(text.right(2)) || month == 0) {
        *fault = u"\"%1\" não é uma data na forma DDMMMAA (como 05JAN27)"_s.arg(shown(text));
        return std::nullopt;
    }
    const QDate date(2000 + text.right(2).toInt(), month, text.left(2).toInt());
    if (!date.isValid()) {
        *fault = u"a data \"%1\" não existe"_s.arg(shown(text));
        return std::nullopt;
    }
    return date;
}

std::optional<QTime> SsimFields::time(const QByteArray& text, QString* fault)
{
    if (text.size() != 4 || !digits(text)) {
        *fault = u"\"%1\" não é uma hora na forma HHMM"_s.arg(shown(text));
        return std::nullopt;
    }
    const QTime time(text.left(2).toInt(), text.right(2).toInt());
    if (!time.isValid()) {
        *fault = u"a hora \"%1\" não existe"_s.arg(shown(text));
        return std::nullopt;
    }
    return time;
}

bool SsimFields::utcOffset(const QByteArray& text, QString* fault)
{
    const bool ok = text.size() == 5 && (text.at(0) == '+' || text.at(0) == '-') &&
                    digits(text.mid(1)) && text.mid(1, 2).toInt() <= 14 &&
                    text.mid(3, 2).toInt() < 60;
    if (!ok)
        *fault =
            u"\"%1\" não é uma diferença para o UTC na forma +HHMM ou -HHMM"_s.arg(shown(text));
    return ok;
}

QByteArray SsimFields::dateText(const QDate& date)
{
    if (!date.isValid())
        return "00XXX00";
    return QByteArray::number(date.day()).rightJustified(2, '0') + months[date.month() - 1] +
           QByteArray::number(date.year() % 100).rightJustified(2, '0');
}

QByteArray SsimFields::timeText(const QTime& time)
{
    return QByteArray::number(time.hour()).rightJustified(2, '0') +
           QByteArray::number(time.minute()).rightJustified(2, '0');
}
