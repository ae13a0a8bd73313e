#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

// Field types of a client dataset and of the data packets that the server sends.
enum class FieldType { String, Integer, Float, Date, DateTime, Boolean };

QString fieldTypeName(FieldType type); // "string", "integer", "float", ...
bool fieldTypeFromName(const QString& name, FieldType* type);

// One field definition. A String of size 0 has no width limit; sizes count characters.
struct FieldDef
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0;
    bool required = false;

    bool operator==(const FieldDef&) const = default;
};

// A data packet: field definitions plus rows. Each row holds one value per field, in the
// order of the fields; a null QVariant is a cell without value. Dates and date-times are
// QDate / QDateTime values, integers int, floats double, strings QString, booleans bool.
struct DataPacket
{
    QList<FieldDef> fields;
    QList<QVariantList> rows;

    int fieldIndex(const QString& name) const; // ignoring letter case; -1 when absent
    bool operator==(const DataPacket&) const = default;
};

Q_DECLARE_METATYPE(DataPacket)

// Helpers to carry a packet in a variant (server replies are variants).
inline QVariant packetToVariant(const DataPacket& packet)
{
    return QVariant::fromValue(packet);
}
inline bool variantIsPacket(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<DataPacket>();
}
