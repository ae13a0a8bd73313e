#pragma once

#include "base/DataPacket.h"

#include <QString>
#include <QVariant>

// How values are converted into and read out of client dataset fields: the typed value a
// write stores, the text a field shows, the canonical text that lookups compare, and the
// order of the ordering index.
namespace FieldValue {

// The value a field of `def` stores for `in`: null stays null, an empty text into a
// non-text field is null, strings keep their first `size` characters, a date loses its
// time of day, a number into a date field is a day count. False when it cannot convert.
bool convert(const FieldDef& def, const QVariant& in, QVariant* out);

// A stored value as text: numbers and dates in the default locale, null as "".
QString toText(const QVariant& stored);

// A number in the general form: the shortest text of at most 15 significant digits, fixed
// from 0.00001 up to 15 digits before the point and with an exponent beyond, no trailing
// zeros, `decimalPoint` only before a fraction, no group separators ("0,00005", "12,5",
// "3", "1,5e-06", "1e+15" with a comma).
QString generalText(double value, const QString& decimalPoint);

// A stored value as the locale-free text that lookups and filters compare.
QString keyText(const QVariant& stored);

// Order of two stored values of one field: null first, text ignoring letter case (then
// with it), numbers, dates and times by value. Negative, zero or positive.
int compare(const QVariant& a, const QVariant& b);

// Readers of a stored value as another type; false when it has no such reading.
bool toDouble(const QVariant& stored, double* out);
bool toDateTime(const QVariant& stored, QDateTime* out);

} // namespace FieldValue
