#include "dataset/FieldValue.h"

#include "base/DayCount.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace FieldValue {

namespace {

// Bool is left out on purpose, so callers decide about it themselves: toInteger turns it into 1 or
// 0, while convert refuses it for a Float field.
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isText(const QVariant& v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray ||
           v.typeId() == QMetaType::QChar;
}

// Numbers typed by a user or sent by the server: the default locale first, then the C form.
bool parseDouble(const QString& text, double* out)
{
    // The result goes through a local, so *out keeps its old value when neither locale can read
    // the text.
    bool ok = false;
    double d = QLocale().toDouble(text, &ok);
    if (!ok)
        d = QLocale::c().toDouble(text, &ok);
    if (ok)
        *out = d;
    return ok;
}

// Tries the forms from least to most ambiguous: ISO, then the default locale's short format, then
// day/month/year. The first that parses wins, so reordering them can change the date read from the
// same text. A date without a time becomes midnight.
bool parseDateTime(const QString& text, QDateTime* out)
{
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(text, Qt::ISODate);
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    if (!dt.isValid())
        dt = QLocale().toDateTime(text, QLocale::ShortFormat);
    if (!dt.isValid()) {
        const QDate d = QLocale().toDate(text, QLocale::ShortFormat);
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    // Last resort, for locales whose short format differs: "31/12/2024" is still read as 31
    // December.
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(text, u"dd/MM/yyyy"_s);
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    if (!dt.isValid())
        return false;
    *out = dt;
    return true;
}

bool toInteger(const QVariant& in, int* out)
{
    if (in.typeId() == QMetaType::Bool) {
        *out = in.toBool() ? 1 : 0;
        return true;
    }
    double d = 0;
    if (isNumber(in)) {
        d = in.toDouble();
    } else if (isText(in)) {
        bool ok = false;
        const QString text = in.toString().trimmed();
        // Plain whole numbers take this exact path. Anything else, such as a fraction or a number
        // with group separators, goes through parseDouble and is rounded below.
        const int i = text.toInt(&ok);
        if (ok) {
            *out = i;
            return true;
        }
        if (!parseDouble(text, &d))
            return false;
    } else {
        return false;
    }
    // Infinity and NaN must stop here, because casting them to int is undefined.
    if (!std::isfinite(d))
        return false;
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. The range is tested after
    // rounding, so 2147483647.4 still fits while 2147483647.5 becomes 2147483648 and is refused.
    const double r = std::round(d);
    if (r < double(std::numeric_limits<int>::min()) || r > double(std::numeric_limits<int>::max()))
        return false;
    *out = int(r);
    return true;
}

bool toBoolean(const QVariant& in, bool* out)
{
    if (in.typeId() == QMetaType::Bool) {
        *out = in.toBool();
        return true;
    }
    if (isNumber(in)) {
        *out = in.toDouble() != 0;
        return true;
    }
    if (!isText(in))
        return false;
    // Upper-casing makes the words match in any letter case. Text outside the two lists, for
    // example "2", is refused, although the number 2 counts as true above.
    const QString t = in.toString().trimmed().toUpper();
    if (t == u"TRUE"_s || t == u"T"_s || t == u"S"_s || t == u"1"_s) {
        *out = true;
        return true;
    }
    if (t == u"FALSE"_s || t == u"F"_s || t == u"N"_s || t == u"0"_s) {
        *out = false;
        return true;
    }
    return false;
}

} // namespace

// Null and blank text read as 0 here. convert filters both out beforehand, so a field stores null
// for them and not 0.
bool toDouble(const QVariant& stored, double* out)
{
    if (stored.isNull()) {
        *out = 0;
        return true;
    }
    if (isNumber(stored) || stored.typeId() == QMetaType::Bool) {
        *out = stored.toDouble();
        return true;
    }
    if (stored.typeId() == QMetaType::QDate || stored.typeId() == QMetaType::QDateTime) {
        *out = DayCount::fromVariant(stored);
        return true;
    }
    if (isText(stored)) {
        const QString text = stored.toString().trimmed();
        if (text.isEmpty()) {
            *out = 0;
            return true;
        }
        return parseDouble(text, out);
    }
    return false;
}

// Null and blank text succeed with an invalid QDateTime, so a true result alone does not promise a
// date; test isValid() as convert does.
bool toDateTime(const QVariant& stored, QDateTime* out)
{
    if (stored.isNull()) {
        *out = QDateTime();
        return true;
    }
    switch (stored.typeId()) {
    case QMetaType::QDateTime:
        *out = stored.toDateTime();
        return true;
    case QMetaType::QDate:
        *out = QDateTime(stored.toDate(), QTime(0, 0));
        return true;
    default:
        break;
    }
    if (isNumber(stored)) {
        *out = DayCount::toDateTime(stored.toDouble());
        return true;
    }
    if (isText(stored)) {
        const QString text = stored.toString().trimmed();
        if (text.isEmpty()) {
            *out = QDateTime();
            return true;
        }
        return parseDateTime(text, out);
    }
    return false;
}

bool convert(const FieldDef& def, const QVariant& in, QVariant* out)
{
    if (!in.isValid() || in.isNull()) {
        *out = QVariant();
        return true;
    }
    // Without this step a blank text would become 0 in a Float field and be refused by an Integer
    // or Boolean one. String fields skip it and keep their blanks.
    if (def.type != FieldType::String && isText(in) && in.toString().trimmed().isEmpty()) {
        *out = QVariant();
        return true;
    }
    switch (def.type) {
    case FieldType::String: {
        QString text = isText(in) ? in.toString() : toText(in);
        // A size of 0 means no limit. With size 3, "ABCDE" is stored as "ABC" and the conversion
        // still succeeds.
        if (def.size > 0 && text.size() > def.size)
            text.truncate(def.size);
        *out = text;
        return true;
    }
    case FieldType::Integer: {
        int i = 0;
        if (!toInteger(in, &i))
            return false;
        *out = i;
        return true;
    }
    case FieldType::Float: {
        double d = 0;
        if (in.typeId() == QMetaType::Bool || !toDouble(in, &d))
            return false;
        *out = d;
        return true;
    }
    case FieldType::Date:
    case FieldType::DateTime: {
        QDateTime dt;
        if (in.typeId() == QMetaType::Bool || !toDateTime(in, &dt))
            return false;
        if (!dt.isValid()) {
            // An invalid date carries no value.
            *out = QVariant();
            return true;
        }
        // A number such as a day count with a fraction passes through QDateTime first; only a Date
        // field then drops the time part.
        if (def.type == FieldType::Date)
            *out = dt.date();
        else
            *out = dt;
        return true;
    }
    case FieldType::Boolean: {
        bool b = false;
        if (!toBoolean(in, &b))
            return false;
        *out = b;
        return true;
    }
    }
    return false;
}

QString toText(const QVariant& stored)
{
    if (!stored.isValid() || stored.isNull())
        return QString();
    switch (stored.typeId()) {
    case QMetaType::QString:
        return stored.toString();
    case QMetaType::Double:
    case QMetaType::Float:
        return generalText(stored.toDouble(), QLocale().decimalPoint());
    case QMetaType::QDate:
        return QLocale().toString(stored.toDate(), QLocale::ShortFormat);
    case QMetaType::QDateTime:
        return QLocale().toString(stored.toDateTime(), QLocale::ShortFormat);
    case QMetaType::Bool:
        return stored.toBool() ? u"True"_s : u"False"_s;
    default:
        return stored.toString();
    }
}

QString generalText(double value, const QString& decimalPoint)
{
    // printf's %g turns to an exponent below 0.0001 already; the general form keeps the
    // fixed notation down to 0.00001, so the 15 digits of 5e-05 are written out as 0.00005.
    QString text = QString::number(value, 'g', 15);
    if (text.endsWith(u"e-05"_s)) {
        text = QString::number(value, 'f', 19); // 4 zeros after the point and 15 digits
        // The loop stops at a significant digit, since a value in this range has a nonzero fifth
        // decimal; the point itself is never reached.
        while (text.endsWith(u'0'))
            text.chop(1);
    }
    if (decimalPoint != u"."_s)
        text.replace(u'.', decimalPoint);
    return text;
}

// Doubles use 17 significant digits, enough to tell any two different values apart, whereas toText
// rounds to 15. A whole 3.0 still gives "3", the same key as the integer 3.
QString keyText(const QVariant& stored)
{
    if (!stored.isValid() || stored.isNull())
        return QString();
    switch (stored.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(stored.toDouble(), 'g', 17);
    case QMetaType::QDate:
        return stored.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return stored.toDateTime().toString(Qt::ISODateWithMs);
    case QMetaType::Bool:
        return stored.toBool() ? u"1"_s : u"0"_s;
    default:
        return stored.toString();
    }
}

int compare(const QVariant& a, const QVariant& b)
{
    const bool aNull = a.isNull();
    const bool bNull = b.isNull();
    // Two nulls are equal, and one null sorts before any value.
    if (aNull || bNull)
        return aNull == bNull ? 0 : (aNull ? -1 : 1);
    // One text operand is enough to compare both as text, so the number 10 sorts before the text
    // "9".
    if (isText(a) || isText(b)) {
        const QString sa = a.toString();
        const QString sb = b.toString();
        const int c = sa.compare(sb, Qt::CaseInsensitive);
        // The second, case-sensitive pass only breaks ties: "ABC" and "abc" are not equal, yet
        // they stay next to each other in the order.
        return c != 0 ? c : sa.compare(sb, Qt::CaseSensitive);
    }
    if (a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDate) {
        const QDate da = a.toDate();
        const QDate db = b.toDate();
        return da < db ? -1 : (db < da ? 1 : 0);
    }
    // A date compared with a date-time counts as midnight of its day.
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime ||
        a.typeId() == QMetaType::QDate || b.typeId() == QMetaType::QDate) {
        QDateTime da;
        QDateTime db;
        toDateTime(a, &da);
        toDateTime(b, &db);
        return da < db ? -1 : (db < da ? 1 : 0);
    }
    const double da = a.toDouble();
    const double db = b.toDouble();
    return da < db ? -1 : (db < da ? 1 : 0);
}

} // namespace FieldValue
