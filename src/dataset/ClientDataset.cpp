#include "dataset/ClientDataset.h"

#include "base/HostError.h"
#include "dataset/ClientDatasetStore.h"
#include "dataset/FieldValue.h"

using namespace Qt::Literals::StringLiterals;

ClientDataset::ClientDataset(const QString& name, QObject* parent)
    : QObject(parent), d(std::make_unique<ClientDatasetStore>(this, name))
{
    setObjectName(name);
}

ClientDataset::~ClientDataset() = default;

QString ClientDataset::name() const
{
    return d->name;
}

// --- Field definitions ---

void ClientDataset::clearFieldDefs()
{
    if (d->active)
        throw HostError(
            u"Conjunto de dados '%1' aberto: os campos não podem ser alterados."_s.arg(d->name));
    d->setDefs({}, false);
}

void ClientDataset::addFieldDef(const FieldDef& def)
{
    if (d->active)
        throw HostError(
            u"Conjunto de dados '%1' aberto: os campos não podem ser alterados."_s.arg(d->name));
    // Fields taken from a packet are not the program's own: the first added one replaces them.
    QList<FieldDef> defs = d->persistent ? d->defs : QList<FieldDef>();
    defs.append(def);
    d->setDefs(defs, true);
}

void ClientDataset::setFieldDefs(const QList<FieldDef>& defs)
{
    if (d->active)
        throw HostError(
            u"Conjunto de dados '%1' aberto: os campos não podem ser alterados."_s.arg(d->name));
    d->setDefs(defs, !defs.isEmpty());
}

const QList<FieldDef>& ClientDataset::fieldDefs() const
{
    return d->defs;
}

int ClientDataset::fieldCount() const
{
    return d->defs.size();
}

int ClientDataset::fieldIndex(const QString& name) const
{
    const auto exact = d->columnsByExactName.constFind(name);
    if (exact != d->columnsByExactName.constEnd())
        return exact.value();
    return d->columnsByName.value(name.toCaseFolded(), -1);
}

bool ClientDataset::hasField(const QString& name) const
{
    return fieldIndex(name) >= 0;
}

// --- Opening and closing ---

void ClientDataset::createDataSet()
{
    d->cancel();
    ClientDatasetStore::checkDuplicates(d->defs);
    d->persistent = true;
    d->resolveFilter();
    d->resolveOrder();
    d->resolveLookups();
    d->dropRecords();
    d->active = true;
    d->state = State::Browse;
    d->notifyReset();
    d->notifyCurrent();
}

namespace {

bool compatible(FieldType want, FieldType have)
{
    const auto numeric = [](FieldType t) {
        return t == FieldType::Integer || t == FieldType::Float;
    };
    const auto dated = [](FieldType t) { return t == FieldType::Date || t == FieldType::DateTime; };
    return want == have || (numeric(want) && numeric(have)) || (dated(want) && dated(have));
}

} // namespace

void ClientDataset::loadPacket(const DataPacket& packet)
{
    // Work out the dataset's fields and where each comes from in the packet before anything
    // changes, so a packet that does not fit leaves the dataset as it was.
    QList<FieldDef> defs;
    QList<int> source;
    if (d->persistent) {
        defs = d->defs;
        for (const FieldDef& def : defs) {
            const int at = packet.fieldIndex(def.name);
            if (at < 0)
                throw HostError(u"Campo '%1' ausente no pacote de dados."_s.arg(def.name));
            if (!compatible(def.type, packet.fields.at(at).type))
                throw HostError(
                    u"Campo '%1' com tipo incompatível no pacote de dados."_s.arg(def.name));
            source.append(at);
        }
    } else {
        ClientDatasetStore::checkDuplicates(packet.fields);
        defs = packet.fields;
        for (int i = 0; i < defs.size(); ++i)
            source.append(i);
    }

    QList<RecordNode*> nodes;
    nodes.reserve(packet.rows.size());
    try {
        for (const QVariantList& row : packet.rows) {
            auto* node = new RecordNode;
            nodes.append(node);
            node->values.resize(defs.size());
            for (int i = 0; i < defs.size(); ++i) {
                const QVariant cell = row.value(source.at(i));
                if (!FieldValue::convert(defs.at(i), cell, &node->values[i]))
                    throw HostError(
                        u"Valor '%1' inválido para o campo '%2' no pacote de dados."_s.arg(
                            cell.toString(), defs.at(i).name));
            }
        }
    } catch (...) {
        qDeleteAll(nodes);
        throw;
    }

    const QList<FieldDef> oldDefs = d->defs;
    const bool oldPersistent = d->persistent;
    d->setDefs(defs, d->persistent);
    try {
        d->resolveFilter();
        d->resolveOrder();
        d->resolveLookups();
    } catch (...) {
        qDeleteAll(nodes);
        d->setDefs(oldDefs, oldPersistent);
        // The filter and the lookup indexes may have been resolved part-way against the
        // packet's fields: resolve them against the kept ones again.
        try {
            d->resolveFilter();
            d->resolveLookups();
        } catch (...) {
        }
        throw;
    }
    d->cancel();
    d->adoptRecords(nodes);
    d->active = true;
    d->state = State::Browse;
    d->standOnFirst();
    d->notifyReset();
    d->notifyCurrent();
}

void ClientDataset::setData(const QVariant& packet)
{
    if (!variantIsPacket(packet))
        throw HostError(u"Pacote de dados inválido para o conjunto de dados '%1'."_s.arg(d->name));
    loadPacket(packet.value<DataPacket>());
}

void ClientDataset::close()
{
    d->cancel();
    d->dropRecords();
    const bool wasActive = d->active;
    d->active = false;
    d->state = State::Inactive;
    if (wasActive) {
        d->notifyReset();
        d->notifyCurrent();
    }
}

bool ClientDataset::isActive() const
{
    return d->active;
}

void ClientDataset::emptyDataSet()
{
    d->checkActive();
    d->cancel();
    d->dropRecords();
    d->notifyReset();
    d->notifyCurrent();
}

DataPacket ClientDataset::toPacket() const
{
    DataPacket packet;
    packet.fields = d->defs;
    const QList<RecordNode*> nodes = d->tree.nodes();
    packet.rows.reserve(nodes.size());
    for (const RecordNode* node : nodes)
        packet.rows.append(node->values);
    return packet;
}

// --- Records ---

bool ClientDataset::isEmpty() const
{
    return !d->active || d->tree.visibleSize() == 0;
}

int ClientDataset::recordCount() const
{
    return d->active ? d->tree.visibleSize() : 0;
}

void ClientDataset::first()
{
    if (!d->active)
        return;
    d->checkBrowseMode();
    d->current = d->tree.firstVisible();
    d->bof = true;
    d->eof = d->current == nullptr;
    d->notifyCurrent();
}

void ClientDataset::next()
{
    if (!d->active)
        return;
    d->checkBrowseMode();
    RecordNode* after = d->current ? d->tree.nextVisible(d->current) : nullptr;
    if (!after) {
        d->eof = true;
        return;
    }
    d->current = after;
    d->bof = d->eof = false;
    d->notifyCurrent();
}

void ClientDataset::prior()
{
    if (!d->active)
        return;
    d->checkBrowseMode();
    RecordNode* before = d->current ? d->tree.priorVisible(d->current) : nullptr;
    if (!before) {
        d->bof = true;
        return;
    }
    d->current = before;
    d->bof = d->eof = false;
    d->notifyCurrent();
}

void ClientDataset::last()
{
    if (!d->active)
        return;
    d->checkBrowseMode();
    d->current = d->tree.lastVisible();
    d->eof = true;
    d->bof = d->current == nullptr;
    d->notifyCurrent();
}

bool ClientDataset::eof() const
{
    return !d->active || d->eof || !d->current;
}

bool ClientDataset::bof() const
{
    return !d->active || d->bof || !d->current;
}

int ClientDataset::recNo() const
{
    return currentRow() + 1;
}
