#include "batch/DatasetJsonWriter.h"

#include "base/SaveFile.h"
#include "dataset/ClientDataset.h"
#include "wire/JsonWriter.h"
#include "wire/WireCodec.h"

#include <QBuffer>
#include <QDate>

using namespace Qt::Literals::StringLiterals;

namespace {

const char* typeName(FieldType type)
{
    switch (type) {
    case FieldType::String:
        return "string";
    case FieldType::Integer:
        return "integer";
    case FieldType::Float:
        return "float";
    case FieldType::Date:
    case FieldType::DateTime:
        return "date";
    case FieldType::Boolean:
        return "boolean";
    }
    return "string";
}

} // namespace

bool DatasetJsonWriter::write(const DataPacket& packet, QIODevice& device,
                              const std::optional<PlanHeader>& header)
{
    // Written a row at a time: the text of a big plan never stands whole in memory.
    JsonWriter out;
    out.raw("{\n");
    if (header) {
        out.raw("  \"plan\": {\"branch\": ");
        out.string(header->branch);
        out.raw(", \"referenceDate\": ");
        out.string(header->referenceDate.toString(u"yyyy-MM-dd"_s));
        out.raw(", \"criteria\": ");
        out.string(header->criteria);
        out.raw("},\n");
    }
    out.raw("  \"columns\": [");
    for (int i = 0; i < packet.fields.size(); ++i) {
        const FieldDef& f = packet.fields.at(i);
        out.raw(i ? ",\n    " : "\n    ");
        out.raw("{\"name\": ");
        out.string(f.name);
        out.raw(", \"type\": ");
        out.string(typeName(f.type));
        if (f.type == FieldType::String && f.size > 0) {
            out.raw(", \"size\": ");
            out.integer(f.size);
        }
        out.raw('}');
    }
    out.raw(packet.fields.isEmpty() ? "],\n  \"rows\": [" : "\n  ],\n  \"rows\": [");
    constexpr qsizetype flushAt = 64 * 1024;
    for (int r = 0; r < packet.rows.size(); ++r) {
        const QVariantList& row = packet.rows.at(r);
        out.raw(r ? ",\n    {" : "\n    {");
        for (int i = 0; i < packet.fields.size(); ++i) {
            if (i)
                out.raw(", ");
            out.string(packet.fields.at(i).name);
            out.raw(": ");
            // The cells as the wire codec spells them in a file, so the file and the wire
            // escape alike; each by reference, not copied.
            static const QVariant missing;
            const QVariant& cell = i < row.size() ? row.at(i) : missing;
            WireCodec::encodeCell(out, packet.fields.at(i), cell, WireCodec::CellForm::File);
        }
        out.raw('}');
        if (out.buffer().size() >= flushAt) {
            if (device.write(out.buffer()) != out.buffer().size())
                return false;
            out.buffer().clear();
        }
    }
    out.raw(packet.rows.isEmpty() ? "]\n}\n" : "\n  ]\n}\n");
    return device.write(out.buffer()) == out.buffer().size();
}

QByteArray DatasetJsonWriter::toJson(const DataPacket& packet,
                                     const std::optional<PlanHeader>& header)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    write(packet, buffer, header);
    return buffer.data();
}

DataPacket DatasetJsonWriter::packetOf(const ClientDataset& dataset)
{
    if (!dataset.isActive()) {
        DataPacket columnsOnly;
        columnsOnly.fields = dataset.fieldDefs();
        return columnsOnly;
    }
    return dataset.toPacket();
}

QByteArray DatasetJsonWriter::toJson(const ClientDataset& dataset)
{
    return toJson(packetOf(dataset));
}

bool DatasetJsonWriter::writeFile(const QString& file, const DataPacket& packet, QString* error,
                                  const std::optional<PlanHeader>& header)
{
    SaveFile out(file);
    if (out.open(QIODevice::WriteOnly)) {
        // A write the file did not take whole fails the commit too (SaveFile): never half a
        // file, and the previous one stays.
        const bool whole = write(packet, out, header);
        if (out.commit() && whole)
            return true;
    }
    *error = u"Não foi possível gravar o arquivo de dados '%1': %2"_s.arg(file, out.errorString());
    return false;
}
