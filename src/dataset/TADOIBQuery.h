#pragma once

#include "dataset/ClientDataset.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <memory>

// One parameter of a query: set as a string, or cleared (a cleared parameter binds NULL).
class TADOIBParam
{
public:
    void setAsString(const QString& value) { m_value = value; }
    void Clear() { m_value = QVariant(); }
    QVariant value() const { return m_value; }

private:
    QVariant m_value;
};

// A read-only query over the host's database module. Its result rows are held in a client
// dataset, which also serves as the data source a lookup list shows.
class TADOIBQuery : public QObject
{
    Q_OBJECT

public:
    explicit TADOIBQuery(QObject* parent = nullptr);
    ~TADOIBQuery() override;

    QStringList& SQL() { return m_sql; }
    void setSQL(const QStringList& lines) { m_sql = lines; }

    // Parameters are the ":NAME" placeholders of the statement (named, any order).
    TADOIBParam& ParamByName(const QString& name);

    void Open();  // runs the statement; a database failure is a HostError with the driver's text
    void Close(); // drops the result
    bool Active() const;
    bool IsEmpty() const;

    // Fields of the current result row, read as text by name (ignoring case).
    QString fieldAsString(const QString& name) const;
    // The result as a read-only dataset: current row, navigation, field labels by name.
    ClientDataset& result() { return *m_result; }

private:
    QStringList m_sql;
    QHash<QString, TADOIBParam> m_params; // keyed by upper-case name
    std::unique_ptr<ClientDataset> m_result;
    bool m_active = false;
};
