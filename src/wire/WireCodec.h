#pragma once

#include "base/DataPacket.h"
#include "base/HostError.h"
#include "wire/JsonValue.h"
#include "wire/JsonWriter.h"

#include <QVariant>
#include <cmath>

// A value that the wire cannot carry, or wire text that spells no value.
class WireFormatError : public HostError
{
public:
    using HostError::HostError;
};

// The values of the wire protocol (docs/protocol.md): null, booleans, strings, integers,
// doubles, dates ({"date": day count}), arrays and data packets ({"packet": ...}).
namespace WireCodec {

// Appends the wire form of `value`; throws WireFormatError for a type the wire lacks.
void encode(JsonWriter& out, const QVariant& value);

// How a data packet's cells are spelled: on the wire (dates as day counts, doubles with a
// fraction or an exponent) or in a plan kept as a file, `kivhost batch --dados` (dates as
// "AAAA-MM-DD", numbers in their shortest form: a whole float as 120).
enum class CellForm { Wire, File };

// Appends the cell `cell` of a column of `field`'s type: null for a null cell.
void encodeCell(JsonWriter& out, const FieldDef& field, const QVariant& cell,
                CellForm form = CellForm::Wire);

// The value spelled by `json`: integers become int (qlonglong beyond its range), doubles
// double, dates QDateTime, packets DataPacket. Throws WireFormatError.
QVariant decode(const JsonValue& json);

// An integer read from the wire: int, or qlonglong beyond its range.
QVariant integerValue(qint64 v);

// Whether a day number is one that the date conversions take: those beyond any calendar
// use (31 December 9999 is day 2,958,465) would overflow them.
inline bool dayCountInRange(double days)
{
    return std::fabs(days) <= 3.0e6;
}

} // namespace WireCodec
