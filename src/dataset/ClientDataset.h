#pragma once

#include "base/DataPacket.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class ClientDatasetStore;

// The in-memory table behind every cds... component of the screens: field definitions,
// a current record, an edit buffer, filters, an ordering index, lookup indexes and change
// notices for its viewers. Loaded from the server's data packets.
//
// Errors are HostError exceptions whose messages name the field or the text at fault.
class ClientDataset : public QObject
{
    Q_OBJECT

public:
    enum class State { Inactive, Browse, Edit, Insert };

    // sender, field name, text (by reference), display flag
    using GetTextHandler = std::function<void(ClientDataset& sender, const QString& field,
                                              QString& text, bool display)>;

    explicit ClientDataset(const QString& name = QString(), QObject* parent = nullptr);
    ~ClientDataset() override;

    QString name() const;

    // --- Field definitions (the persistent fields; names are compared ignoring case) ---
    void clearFieldDefs();                 // only while inactive
    void addFieldDef(const FieldDef& def); // fails on a duplicate name
    void setFieldDefs(const QList<FieldDef>& defs);
    const QList<FieldDef>& fieldDefs() const;
    int fieldCount() const;
    int fieldIndex(const QString& name) const; // -1 when absent
    bool hasField(const QString& name) const;

    // --- Opening and closing ---
    void createDataSet(); // opens empty with the field definitions
    // Replaces the content with the packet's rows. With persistent fields the packet must
    // carry at least those fields with compatible types (else an error naming the field);
    // without, the packet's fields become the dataset's fields. The first record is current.
    void loadPacket(const DataPacket& packet);
    void setData(const QVariant& packet); // a DataPacket in a variant, else an error
    void close();                         // no rows; fields stay defined
    bool isActive() const;
    void emptyDataSet();         // drops every row, keeps the columns
    DataPacket toPacket() const; // every row (ignoring the filter), in the dataset's order

    // --- Records (counting only those that pass the filter while it is on) ---
    bool isEmpty() const;
    int recordCount() const;
    void first();
    void next();
    void prior();
    void last();
    bool eof() const;
    bool bof() const;
    int recNo() const; // 1-based among the visible records; 0 when there is none

    // --- Fields of the current record (the edit buffer while editing or inserting) ---
    QVariant value(const QString& field) const;
    QVariant value(int fieldIndex) const;
    QString asString(const QString& field) const; // null gives ""
    double asFloat(const QString& field) const;   // null gives 0
    int asInteger(const QString& field) const;    // null gives 0
    QDateTime asDateTime(const QString& field) const;
    QDate asDate(const QString& field) const;
    bool isNull(const QString& field) const;
    // Writes need Edit or Insert state. The value is converted to the field's type; a string
    // longer than its size keeps its first characters; a date field drops the time of day.
    void setValue(const QString& field, const QVariant& value);
    void setValue(int fieldIndex, const QVariant& value);
    void clearValue(const QString& field);

    // --- Editing ---
    State state() const;
    void edit();   // opens the current record for change
    void insert(); // new record immediately before the current one (the only one when empty)
    void append(); // new record after the last one
    void post();   // saves the open record; it becomes the current record
    // A saved record that no longer passes the filter leaves the view: the visible record
    // before it becomes current, or, when there is none, the one after it (bof() is then
    // true). So "last(); while (!isEmpty()) { edit(); ...; post(); }" visits every record
    // of the view from the last to the first, without prior() between the posts.
    void cancel(); // drops the open record's changes

    // --- Lookup and order ---
    // Moves to the first visible record whose fields equal the values (letter case ignored
    // when asked); returns whether one was found. Uses a lookup index on the same fields
    // when one exists, so it does not scan.
    bool locate(const QStringList& fields, const QVariantList& values, bool caseInsensitive = true);
    void addLookupIndex(const QStringList& fields); // case-folded hash, kept up to date on post
    // The ordering index: records stand in ascending order of these fields (compared as
    // text for strings); an empty list keeps the insertion order.
    void setIndexFieldNames(const QStringList& fields);
    QStringList indexFieldNames() const;

    // --- Filter: "FIELD = 'literal'" terms joined by "and"; any other text is an error ---
    void setFilter(const QString& text);
    QString filter() const;
    void setFiltered(bool on);
    bool filtered() const;

    // --- Viewers ---
    void disableControls(); // nestable; while suspended no notice goes out
    void enableControls();  // the last one sends rowsReset()
    bool controlsDisabled() const;

    void setGetTextHandler(const QString& field, GetTextHandler handler);
    QString displayText(const QString& field) const; // through the handler, when set

    // Random access to the visible records without moving the current record (models,
    // report engine). Rows are 0-based in the dataset's order.
    QVariant valueAt(int row, int fieldIndex) const;
    QString displayTextAt(int row, int fieldIndex) const;
    int currentRow() const; // 0-based; -1 when there is none
    void setCurrentRow(int row);

Q_SIGNALS:
    void rowsReset();             // anything may have changed: reread everything
    void rowChanged(int row);     // one visible row was saved
    void currentChanged(int row); // the current record moved

private:
    friend class ClientDatasetStore; // sends the notices, asking first whether anyone listens
    std::unique_ptr<ClientDatasetStore> d;
};
