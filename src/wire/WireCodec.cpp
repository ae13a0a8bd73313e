/*
 * Converts values between QVariant and the protocol's JSON, in both directions. encode() writes
 * through a JsonWriter, calling itself for list items and encodePacket for data packets, which
 * leaves each cell to encodeCell; decode() walks a parsed JsonValue and takes the matching way
 * back through decodePacket and decodeCell. Outside a packet a date is wrapped in an object, so
 * that it can be told from a number; inside one the field's type tells, and the cell is a bare
 * number. What has no valid form raises WireFormatError, and when encoding this may happen with
 * part of the text already in the writer, so that output must not be used.
 */
#include "wire/WireCodec.h"

#include "base/DataPacket.h"
#include "base/DayCount.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace WireCodec {

namespace {

// Both decoding paths for dates pass through here, so a day count is checked before DayCount turns
// it into a date.
double checkedDays(const JsonValue& json)
{
    const double days = json.toDouble();
    if (!dayCountInRange(days))
        throw WireFormatError(u"Número de dia fora do intervalo das datas."_s);
    return days;
}

// A date and time is cut to its own date part; any other cell goes through QVariant's conversion
// to a date, which gives an invalid date when it fails.
QDate dateOf(const QVariant& cell)
{
    return cell.typeId() == QMetaType::QDateTime ? cell.toDateTime().date() : cell.toDate();
}

void encodePacket(JsonWriter& out, const DataPacket& packet)
{
    out.raw("{\"packet\":{\"fields\":[");
    for (qsizetype i = 0; i < packet.fields.size(); ++i) {
        const FieldDef& f = packet.fields[i];
        if (i)
            out.raw(',');
        out.raw('{');
        out.key("name");
        out.string(f.name);
        out.raw(',');
        out.key("type");
        out.string(fieldTypeName(f.type));
        // Only text fields carry a size; decodePacket gives the others 0.
        if (f.type == FieldType::String) {
            out.raw(',');
            out.key("size");
            out.integer(f.size);
        }
        out.raw('}');
    }
    out.raw("],\"rows\":[");
    for (qsizetype r = 0; r < packet.rows.size(); ++r) {
        const QVariantList& row = packet.rows[r];
        // decodePacket refuses a row whose length differs from the field count, so such a row is
        // stopped here, before its bracket is written. The message counts rows from 1.
        if (row.size() != packet.fields.size())
            throw WireFormatError(u"Linha %1 do pacote com %2 valores para %3 campos."_s.arg(r + 1)
                                      .arg(row.size())
                                      .arg(packet.fields.size()));
        if (r)
            out.raw(',');
        out.raw('[');
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c)
                out.raw(',');
            encodeCell(out, packet.fields[c], row[c]);
        }
        out.raw(']');
    }
    out.raw("]}}");
}

QVariant decodeCell(const FieldDef& field, const JsonValue& cell, qsizetype row)
{
    // Null is accepted for every field type and becomes an invalid variant, which encodeCell
    // writes as null again.
    if (cell.isNull())
        return QVariant();
    // Only builds the exception, and each case throws it; `row` counts from 0 and is shown from 1.
    const auto wrong = [&] {
        return WireFormatError(
            u"Valor inválido no campo %1 da linha %2 do pacote."_s.arg(field.name).arg(row + 1));
    };
    switch (field.type) {
    case FieldType::String:
        if (cell.kind() != JsonValue::Kind::String)
            throw wrong();
        return cell.toString();
    case FieldType::Integer:
        // A number of kind Double is refused here even when it is whole, whereas a Float field
        // below takes both kinds and always yields a double.
        if (cell.kind() != JsonValue::Kind::Integer)
            throw wrong();
        return integerValue(cell.toInteger());
    case FieldType::Float:
        if (!cell.isNumber())
            throw wrong();
        return cell.toDouble();
    case FieldType::Date:
        if (!cell.isNumber())
            throw wrong();
        return DayCount::toDate(checkedDays(cell));
    case FieldType::DateTime:
        if (!cell.isNumber())
            throw wrong();
        return DayCount::toDateTime(checkedDays(cell));
    case FieldType::Boolean:
        if (cell.kind() != JsonValue::Kind::Bool)
            throw wrong();
        return cell.toBool();
    }
    // Reached only when the type is none of the cases above.
    throw wrong();
}

DataPacket decodePacket(const JsonValue& json)
{
    const JsonValue* fields = json.member(u"fields"_s);
    const JsonValue* rows = json.member(u"rows"_s);
    if (json.kind() != JsonValue::Kind::Object || !fields ||
        fields->kind() != JsonValue::Kind::Array || !rows || rows->kind() != JsonValue::Kind::Array)
        throw WireFormatError(u"Pacote de dados sem \"fields\" ou \"rows\"."_s);
    DataPacket packet;
    for (const JsonValue& f : fields->items()) {
        const JsonValue* name = f.member(u"name"_s);
        const JsonValue* type = f.member(u"type"_s);
        const JsonValue* size = f.member(u"size"_s);
        FieldDef def;
        // The order matters: each pointer is tested before it is used, and fieldTypeFromName
        // stores the type in `def` while it checks the name. "size" may be absent, but if present
        // it must be an integer.
        if (!name || name->kind() != JsonValue::Kind::String || !type ||
            type->kind() != JsonValue::Kind::String ||
            !fieldTypeFromName(type->toString(), &def.type) ||
            (size && size->kind() != JsonValue::Kind::Integer))
            throw WireFormatError(u"Definição de campo inválida no pacote de dados."_s);
        def.name = name->toString();
        def.size = size ? int(size->toInteger()) : 0;
        packet.fields.append(def);
    }
    packet.rows.reserve(rows->items().size());
    for (qsizetype r = 0; r < rows->items().size(); ++r) {
        const JsonValue& row = rows->items()[r];
        // The equal lengths are what allow packet.fields[c] to be indexed by the row's own
        // positions below.
        if (row.kind() != JsonValue::Kind::Array || row.items().size() != packet.fields.size())
            throw WireFormatError(u"Linha %1 do pacote não tem um valor por campo."_s.arg(r + 1));
        QVariantList cells;
        cells.reserve(row.items().size());
        for (qsizetype c = 0; c < row.items().size(); ++c)
            cells.append(decodeCell(packet.fields[c], row.items()[c], r));
        packet.rows.append(std::move(cells));
    }
    return packet;
}

} // namespace

// `form` changes only floats and dates. In the File form a float of 120 is written 120 and a date
// as text such as "2024-03-05"; otherwise they become 120.0 and a day count.
void encodeCell(JsonWriter& out, const FieldDef& field, const QVariant& cell, CellForm form)
{
    // In Qt 6 a variant holding a null QString is not itself null, so such a cell passes this test
    // and is written as "".
    if (!cell.isValid() || cell.isNull()) {
        out.null();
        return;
    }
    switch (field.type) {
    case FieldType::String:
        out.string(cell.toString());
        return;
    case FieldType::Integer:
        out.integer(cell.toLongLong());
        return;
    case FieldType::Float:
        if (form == CellForm::File)
            out.shortest(cell.toDouble());
        else
            out.number(cell.toDouble());
        return;
    case FieldType::Date:
    case FieldType::DateTime:
        // Both types are written as a day alone: the time of a DateTime cell does not appear in
        // the File form. An invalid date becomes null.
        if (form == CellForm::File) {
            const QDate day = dateOf(cell);
            if (day.isValid())
                out.string(day.toString(u"yyyy-MM-dd"_s));
            else
                out.null();
            return;
        }
        if (field.type == FieldType::DateTime) {
            // Written as a double even at midnight: day 45000 goes out as 45000.0 here and as
            // 45000 for a Date field.
            out.number(DayCount::fromVariant(cell));
            return;
        }
        out.integer(qint64(DayCount::fromDate(dateOf(cell))));
        return;
    case FieldType::Boolean:
        out.boolean(cell.toBool());
        return;
    }
}

// Gives the smallest of two variant types that holds the number: 2147483647 becomes an int,
// 2147483648 a qlonglong. Cells and plain values both come through here, so equal numbers get the
// same type.
QVariant integerValue(qint64 v)
{
    if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
        return QVariant(int(v));
    return QVariant(qlonglong(v));
}

void encode(JsonWriter& out, const QVariant& value)
{
    switch (value.typeId()) {
    // The type of an invalid variant, which is also what decode() returns for null.
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        out.null();
        return;
    case QMetaType::Bool:
        out.boolean(value.toBool());
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::SChar:
    case QMetaType::UChar:
        out.integer(value.toLongLong());
        return;
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        // Above 9223372036854775807 the conversion to a signed number would not keep the value, so
        // the test has to come before toLongLong().
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            throw WireFormatError(u"Inteiro fora do intervalo do protocolo."_s);
        out.integer(value.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        // NaN and infinities leave as null, so they are decoded as an invalid variant, not as a
        // double.
        out.number(value.toDouble());
        return;
    case QMetaType::QString:
    case QMetaType::QChar:
        out.string(value.toString());
        return;
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        if (!d.isValid()) {
            out.null();
            return;
        }
        out.raw("{\"date\":");
        // A QDate is written as an integer and a QDateTime below as a double, under the same
        // "date" key. decode() sends both through toDateTime, so a plain date does not come back
        // as a QDate.
        out.integer(qint64(DayCount::fromDate(d)));
        out.raw('}');
        return;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid()) {
            out.null();
            return;
        }
        out.raw("{\"date\":");
        out.number(DayCount::fromDateTime(dt));
        out.raw('}');
        return;
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        // A QStringList is converted to a list of variants here, so one loop serves both types.
        // Items may be lists, dates or packets themselves, as each goes through encode() again.
        const QVariantList items = value.toList();
        out.raw('[');
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (i)
                out.raw(',');
            encode(out, items[i]);
        }
        out.raw(']');
        return;
    }
    default:
        // DataPacket is not a built-in Qt type and has no constant to switch on, so it is
        // recognised here, before the value is refused.
        if (variantIsPacket(value)) {
            encodePacket(out, value.value<DataPacket>());
            return;
        }
        throw WireFormatError(u"Tipo de valor sem forma no protocolo: %1."_s.arg(
            QLatin1StringView(value.typeName())));
    }
}

QVariant decode(const JsonValue& json)
{
    switch (json.kind()) {
    case JsonValue::Kind::Null:
        return QVariant();
    case JsonValue::Kind::Bool:
        return json.toBool();
    case JsonValue::Kind::Integer:
        return integerValue(json.toInteger());
    case JsonValue::Kind::Double:
        return json.toDouble();
    case JsonValue::Kind::String:
        return json.toString();
    case JsonValue::Kind::Array: {
        QVariantList items;
        items.reserve(json.items().size());
        for (const JsonValue& item : json.items())
            items.append(decode(item));
        return items;
    }
    case JsonValue::Kind::Object:
        break;
    }
    // An object must have exactly one member: {"date":45000} is a date, but {"date":45000,"x":1}
    // falls through to the exception, as does a "date" that is not a number.
    if (json.members().size() == 1) {
        const auto& [key, inner] = json.members().first();
        if (key == u"date" && inner.isNumber())
            return DayCount::toDateTime(checkedDays(inner));
        if (key == u"packet")
            return packetToVariant(decodePacket(inner));
    }
    throw WireFormatError(u"Objeto que não é data nem pacote de dados."_s);
}

} // namespace WireCodec
