#include "importer/CellValues.h"

#include "appserver/SqlValues.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using ImportCatalog::Kind;

namespace CellValues {

namespace {

QString shown(const QString& text)
{
    return text.size() > 40 ? u"\"%1…\""_s.arg(text.left(40)) : u"\"%1\""_s.arg(text);
}

Result text(const ImportCatalog::Column& column, const QVariant& cell)
{
    QString value;
    if (cell.typeId() == QMetaType::Double)
        value = numberText(cell.toDouble());
    else if (cell.typeId() == QMetaType::QDate)
        value = SqlValues::dateText(cell.toDate());
    else
        value = cell.toString().trimmed();
    if (value.isEmpty())
        return {{}, u"%1 não informado"_s.arg(column.name)};
    if (value.size() > column.size)
        return {{},
                u"texto de %1 caracteres não cabe em %2 (até %3): %4"_s.arg(value.size())
                    .arg(column.name)
                    .arg(column.size)
                    .arg(shown(value))};
    if (column.fixed && value.size() != column.size)
        return {{},
                u"%1 tem exatamente %2 caracteres: %3"_s.arg(column.name)
                    .arg(column.size)
                    .arg(shown(value))};
    return {value, {}};
}

std::optional<double> decimalOf(const QVariant& cell)
{
    if (cell.typeId() == QMetaType::Double || cell.typeId() == QMetaType::Int ||
        cell.typeId() == QMetaType::LongLong)
        return cell.toDouble();
    QString t = cell.toString().trimmed();
    bool whole = false;
    const qint64 n = t.toLongLong(&whole); // the common case, without QLocale's parser
    if (whole)
        return double(n);
    if (t.contains(u',')) {
        t.remove(u'.'); // thousands in the decimal-comma form
        t.replace(u',', u'.');
    }
    bool ok = false;
    const double d = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

Result date(const ImportCatalog::Column& column, const QVariant& cell)
{
    if (cell.typeId() == QMetaType::QDate && cell.toDate().isValid())
        return {SqlValues::dateText(cell.toDate()), {}};
    if (cell.typeId() == QMetaType::QDateTime && cell.toDateTime().isValid())
        return {SqlValues::dateText(cell.toDateTime().date()), {}};
    const QString t = cell.toString().trimmed();
    if (t.isEmpty())
        return {{}, u"%1 não informado"_s.arg(column.name)};
    // Shaped like a date but no day of the calendar ("2027-02-30"): said as such. Read by
    // hand: a million forecasts would spend seconds in QDate's format parser.
    const auto digits = [&t](int from, int count) {
        int n = 0;
        for (int i = from; i < from + count; ++i) {
            if (!t[i].isDigit())
                return -1;
            n = n * 10 + t[i].digitValue();
        }
        return n;
    };
    int y = -1, m = -1, d = -1;
    if (t.size() == 10 && t[4] == u'-' && t[7] == u'-') {
        y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
    } else if (t.size() == 10 && t[2] == u'/' && t[5] == u'/') {
        d = digits(0, 2), m = digits(3, 2), y = digits(6, 4);
    }
    if (y >= 0 && m >= 0 && d >= 0) {
        if (QDate::isValid(y, m, d))
            return {u"%1-%2-%3"_s.arg(y, 4, 10, QLatin1Char('0'))
                        .arg(m, 2, 10, QLatin1Char('0'))
                        .arg(d, 2, 10, QLatin1Char('0')),
                    {}};
        return {{}, u"data inexistente em %1: %2"_s.arg(column.name, shown(t))};
    }
    return {{}, u"%1 não é uma data (AAAA-MM-DD ou DD/MM/AAAA): %2"_s.arg(column.name, shown(t))};
}

} // namespace

QString numberText(double value)
{
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

Result convert(const ImportCatalog::Column& column, const QVariant& cell)
{
    if (cell.isNull() ||
        (cell.typeId() == QMetaType::QString && cell.toString().trimmed().isEmpty()))
        return {{}, u"%1 não informado"_s.arg(column.name)};
    switch (column.kind) {
    case Kind::Text:
        return text(column, cell);
    case Kind::Date:
        return date(column, cell);
    case Kind::Integer: {
        const std::optional<double> d = decimalOf(cell);
        if (!d || *d != std::floor(*d) || std::fabs(*d) > 2147483647.0)
            return {{},
                    u"%1 não é um número inteiro: %2"_s.arg(column.name, shown(cell.toString()))};
        return {qint64(*d), {}};
    }
    case Kind::Decimal: {
        const std::optional<double> d = decimalOf(cell);
        if (!d)
            return {{}, u"%1 não é um número: %2"_s.arg(column.name, shown(cell.toString()))};
        return {*d, {}};
    }
    }
    return {};
}

} // namespace CellValues
