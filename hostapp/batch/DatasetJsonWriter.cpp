#include "batch/DatasetJsonWriter.h"

#include "host/ClientDataset.h"

#include <QBuffer>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSaveFile>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// JSON string literal; the text goes out as UTF-8 in runs, so surrogate pairs stay whole.
void appendString(QByteArray& out, const QString& text)
{
    out += '"';
    qsizetype runStart = 0;
    auto flush = [&](qsizetype upTo) {
        if (upTo > runStart)
            out += QStringView(text).mid(runStart, upTo - runStart).toUtf8();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        const char* escape = nullptr;
        QByteArray control;
        switch (u) {
        case u'"':
            escape = "\\\"";
            break;
        case u'\\':
            escape = "\\\\";
            break;
        case u'\n':
            escape = "\\n";
            break;
        case u'\r':
            escape = "\\r";
            break;
        case u'\t':
            escape = "\\t";
            break;
        default:
            if (u < 0x20)
                control = "\\u" + QByteArray::number(u, 16).rightJustified(4, '0');
        }
        if (!escape && control.isEmpty())
            continue;
        flush(i);
        out += escape ? QByteArray(escape) : control;
        runStart = i + 1;
    }
    flush(text.size());
    out += '"';
}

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

void appendValue(QByteArray& out, const FieldDef& field, const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        out += "null";
        return;
    }
    switch (field.type) {
    case FieldType::String:
        appendString(out, value.toString());
        return;
    case FieldType::Integer:
        out += QByteArray::number(value.toLongLong());
        return;
    case FieldType::Float: {
        const double d = value.toDouble();
        out += std::isfinite(d) ? QByteArray::number(d, 'g', QLocale::FloatingPointShortest)
                                : QByteArray("null");
        return;
    }
    case FieldType::Date:
    case FieldType::DateTime: {
        const QDate day =
            value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
        if (day.isValid())
            appendString(out, day.toString(u"yyyy-MM-dd"_s));
        else
            out += "null";
        return;
    }
    case FieldType::Boolean:
        out += value.toBool() ? "true" : "false";
        return;
    }
}

} // namespace

void DatasetJsonWriter::write(const DataPacket& packet, QIODevice& device)
{
    // Written a row at a time: the text of a big plan never stands whole in memory.
    QByteArray out = "{\n  \"columns\": [";
    for (int i = 0; i < packet.fields.size(); ++i) {
        const FieldDef& f = packet.fields.at(i);
        out += i ? ",\n    " : "\n    ";
        out += "{\"name\": ";
        appendString(out, f.name);
        out += ", \"type\": \"";
        out += typeName(f.type);
        out += '"';
        if (f.type == FieldType::String && f.size > 0)
            out += ", \"size\": " + QByteArray::number(f.size);
        out += '}';
    }
    out += packet.fields.isEmpty() ? "],\n  \"rows\": [" : "\n  ],\n  \"rows\": [";
    constexpr qsizetype flushAt = 64 * 1024;
    for (int r = 0; r < packet.rows.size(); ++r) {
        const QVariantList& row = packet.rows.at(r);
        out += r ? ",\n    {" : "\n    {";
        for (int i = 0; i < packet.fields.size(); ++i) {
            if (i)
                out += ", ";
            appendString(out, packet.fields.at(i).name);
            out += ": ";
            appendValue(out, packet.fields.at(i), i < row.size() ? row.at(i) : QVariant());
        }
        out += '}';
        if (out.size() >= flushAt) {
            device.write(out);
            out.clear();
        }
    }
    out += packet.rows.isEmpty() ? "]\n}\n" : "\n  ]\n}\n";
    device.write(out);
}

QByteArray DatasetJsonWriter::toJson(const DataPacket& packet)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    write(packet, buffer);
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

bool DatasetJsonWriter::writeFile(const QString& file, const DataPacket& packet, QString* error)
{
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly)) {
        write(packet, out);
        if (out.commit())
            return true;
    }
    *error = u"Não foi possível gravar o arquivo de dados '%1': %2"_s.arg(file, out.errorString());
    return false;
}
