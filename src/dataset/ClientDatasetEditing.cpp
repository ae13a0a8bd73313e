// ClientDataset: fields of the current record, editing, lookup, order, filter and viewers.
// (Definitions, opening and navigation are in ClientDataset.cpp.)
#include "dataset/ClientDataset.h"

#include "base/HostError.h"
#include "dataset/ClientDatasetStore.h"
#include "dataset/FieldValue.h"

using namespace Qt::Literals::StringLiterals;

namespace {

int checkedColumn(const ClientDatasetStore& d, int fieldIndex)
{
    if (fieldIndex < 0 || fieldIndex >= d.defs.size())
        throw HostError(u"Campo nº %1 não encontrado."_s.arg(fieldIndex));
    return fieldIndex;
}

} // namespace

// --- Fields of the current record ---

QVariant ClientDataset::value(const QString& field) const
{
    d->checkActive();
    return value(d->columnOf(field));
}

QVariant ClientDataset::value(int fieldIndex) const
{
    d->checkActive();
    const int column = checkedColumn(*d, fieldIndex);
    if (d->state == State::Edit || d->state == State::Insert)
        return d->openValue(column);
    return d->current ? d->current->values.value(column) : QVariant();
}

QString ClientDataset::asString(const QString& field) const
{
    return FieldValue::toText(value(field));
}

double ClientDataset::asFloat(const QString& field) const
{
    const QVariant v = value(field);
    double out = 0;
    if (!FieldValue::toDouble(v, &out))
        throw HostError(u"Valor '%1' do campo '%2' não é um número."_s.arg(v.toString(), field));
    return out;
}

int ClientDataset::asInteger(const QString& field) const
{
    FieldDef asInt;
    asInt.name = field;
    asInt.type = FieldType::Integer;
    const QVariant v = value(field);
    QVariant out;
    if (!FieldValue::convert(asInt, v, &out))
        throw HostError(u"Valor '%1' do campo '%2' não é um número."_s.arg(v.toString(), field));
    return out.toInt();
}

QDateTime ClientDataset::asDateTime(const QString& field) const
{
    const QVariant v = value(field);
    QDateTime out;
    if (!FieldValue::toDateTime(v, &out))
        throw HostError(u"Valor '%1' do campo '%2' não é uma data."_s.arg(v.toString(), field));
    return out;
}

QDate ClientDataset::asDate(const QString& field) const
{
    return asDateTime(field).date();
}

bool ClientDataset::isNull(const QString& field) const
{
    return value(field).isNull();
}

void ClientDataset::setValue(const QString& field, const QVariant& value)
{
    d->checkActive();
    setValue(d->columnOf(field), value);
}

void ClientDataset::setValue(int fieldIndex, const QVariant& value)
{
    d->checkActive();
    const int column = checkedColumn(*d, fieldIndex);
    if (d->state != State::Edit && d->state != State::Insert)
        throw HostError(u"Conjunto de dados '%1' não está em edição."_s.arg(d->name));
    const FieldDef& def = d->defs.at(column);
    QVariant stored;
    if (!FieldValue::convert(def, value, &stored))
        throw HostError(
            u"Valor '%1' inválido para o campo '%2'."_s.arg(value.toString(), def.name));
    d->setOpenValue(column, stored);
}

void ClientDataset::clearValue(const QString& field)
{
    setValue(field, QVariant());
}

// --- Editing ---

ClientDataset::State ClientDataset::state() const
{
    return d->state;
}

void ClientDataset::edit()
{
    d->checkActive();
    if (d->state == State::Edit || d->state == State::Insert)
        return;
    if (!d->current) {
        // Nothing to change: as in an empty table, the edit opens a new record.
        insert();
        return;
    }
    d->changes.clear();
    d->state = State::Edit;
}

void ClientDataset::insert()
{
    d->checkActive();
    d->checkBrowseMode();
    d->buffer = QVariantList(d->defs.size());
    d->insertBefore = d->current; // null: the table (or the view) is empty
    d->state = State::Insert;
}

void ClientDataset::append()
{
    d->checkActive();
    d->checkBrowseMode();
    d->buffer = QVariantList(d->defs.size());
    d->insertBefore = nullptr;
    d->state = State::Insert;
}

void ClientDataset::post()
{
    d->checkActive();
    if (d->state == State::Edit || d->state == State::Insert)
        d->post();
}

void ClientDataset::cancel()
{
    if (d->active)
        d->cancel();
}

// --- Lookup and order ---

bool ClientDataset::locate(const QStringList& fields, const QVariantList& values,
                           bool caseInsensitive)
{
    d->checkActive();
    if (fields.size() != values.size() || fields.isEmpty())
        throw HostError(u"Busca em '%1': são %2 campos e %3 valores."_s.arg(d->name)
                            .arg(fields.size())
                            .arg(values.size()));
    const QList<int> columns = d->resolveColumns(fields);
    d->checkBrowseMode();
    QVariantList typed;
    for (int i = 0; i < columns.size(); ++i) {
        QVariant v;
        // A value that the field cannot hold matches no record.
        if (!FieldValue::convert(d->defs.at(columns.at(i)), values.at(i), &v))
            return false;
        typed.append(v);
    }
    RecordNode* found = d->locateNode(columns, typed, caseInsensitive);
    if (!found)
        return false;
    d->current = found;
    d->bof = d->eof = false;
    d->notifyCurrent();
    return true;
}

void ClientDataset::addLookupIndex(const QStringList& fields)
{
    LookupIndex index;
    index.names = fields;
    if (d->active) {
        index.columns = d->resolveColumns(fields);
        std::sort(index.columns.begin(), index.columns.end());
    }
    for (const auto& existing : d->lookups) {
        if (existing.names.join(QLatin1Char(';'))
                .compare(fields.join(QLatin1Char(';')), Qt::CaseInsensitive) == 0)
            return;
    }
    d->lookups.push_back(index);
    if (d->active)
        d->rebuildLookups();
}

void ClientDataset::setIndexFieldNames(const QStringList& fields)
{
    if (d->active) {
        const QList<int> columns = d->resolveColumns(fields);
        d->checkBrowseMode();
        d->orderNames = fields;
        d->orderColumns = columns;
        if (!columns.isEmpty())
            d->sortRecords();
        d->notifyReset();
        d->notifyCurrent();
    } else {
        d->orderNames = fields;
        d->orderColumns.clear();
    }
}

QStringList ClientDataset::indexFieldNames() const
{
    return d->orderNames;
}

// --- Filter ---

void ClientDataset::setFilter(const QString& text)
{
    DatasetFilter parsed = DatasetFilter::parse(text);
    if (d->active && d->filtered && !parsed.isEmpty())
        parsed.resolve([this](const QString& field) { return d->columnOf(field); });
    if (d->active)
        d->checkBrowseMode();
    d->filterText = text;
    d->filter = parsed;
    if (d->active && d->filtered) {
        d->applyVisibility();
        d->standOnFirst();
        d->notifyReset();
        d->notifyCurrent();
    }
}

QString ClientDataset::filter() const
{
    return d->filterText;
}

void ClientDataset::setFiltered(bool on)
{
    if (d->filtered == on)
        return;
    if (d->active) {
        d->checkBrowseMode();
        if (on && !d->filter.isEmpty())
            d->filter.resolve([this](const QString& field) { return d->columnOf(field); });
    }
    d->filtered = on;
    if (d->active) {
        d->applyVisibility();
        d->standOnFirst();
        d->notifyReset();
        d->notifyCurrent();
    }
}

bool ClientDataset::filtered() const
{
    return d->filtered;
}

// --- Viewers ---

void ClientDataset::disableControls()
{
    ++d->disabled;
}

void ClientDataset::enableControls()
{
    if (d->disabled == 0)
        return;
    if (--d->disabled == 0)
        Q_EMIT rowsReset();
}

bool ClientDataset::controlsDisabled() const
{
    return d->disabled > 0;
}

void ClientDataset::setGetTextHandler(const QString& field, GetTextHandler handler)
{
    if (handler)
        d->textHandlers.insert(field.toCaseFolded(), std::move(handler));
    else
        d->textHandlers.remove(field.toCaseFolded());
}

QString ClientDataset::displayText(const QString& field) const
{
    const int column = d->active ? d->columnOf(field) : -1;
    QString text = asString(field);
    const auto it = d->textHandlers.constFind(field.toCaseFolded());
    if (it != d->textHandlers.constEnd() && it.value())
        it.value()(*const_cast<ClientDataset*>(this), d->defs.at(column).name, text, true);
    return text;
}

QVariant ClientDataset::valueAt(int row, int fieldIndex) const
{
    if (!d->active || fieldIndex < 0 || fieldIndex >= d->defs.size())
        return QVariant();
    const RecordNode* node = d->rowNode(row);
    return node ? node->values.value(fieldIndex) : QVariant();
}

QString ClientDataset::displayTextAt(int row, int fieldIndex) const
{
    if (!d->active || fieldIndex < 0 || fieldIndex >= d->defs.size())
        return QString();
    RecordNode* node = d->rowNode(row);
    if (!node)
        return QString();
    QString text = FieldValue::toText(node->values.value(fieldIndex));
    const FieldDef& def = d->defs.at(fieldIndex);
    const auto it = d->textHandlers.constFind(def.name.toCaseFolded());
    if (it == d->textHandlers.constEnd() || !it.value())
        return text;
    // The handler reads the dataset's current record: stand on the row while it runs,
    // quietly, and come back.
    if (d->state != State::Browse) {
        it.value()(*const_cast<ClientDataset*>(this), def.name, text, true);
        return text;
    }
    RecordNode* const savedCurrent = d->current;
    const bool savedBof = d->bof;
    const bool savedEof = d->eof;
    ++d->disabled;
    d->current = node;
    d->bof = d->eof = false;
    try {
        it.value()(*const_cast<ClientDataset*>(this), def.name, text, true);
    } catch (...) {
        d->current = savedCurrent;
        d->bof = savedBof;
        d->eof = savedEof;
        --d->disabled;
        throw;
    }
    d->current = savedCurrent;
    d->bof = savedBof;
    d->eof = savedEof;
    --d->disabled;
    return text;
}

int ClientDataset::currentRow() const
{
    if (!d->active || !d->current)
        return -1;
    return d->tree.visibleIndexOf(d->current);
}

void ClientDataset::setCurrentRow(int row)
{
    if (!d->active)
        return;
    d->checkBrowseMode(); // first: saving the open record may change the rows
    RecordNode* node = d->tree.visibleAt(row);
    if (!node || node == d->current)
        return;
    d->current = node;
    d->bof = d->eof = false;
    d->notifyCurrent();
}
