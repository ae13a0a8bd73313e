#pragma once

#include <QList>
#include <QString>

class ClientDataset;

// One group of a dataset's columns that share a suffix (a service class's code), found by its
// heading column <heading prefix><code>.
struct ColumnGroup
{
    QString code;         // the suffix that ends the group's column names
    int heading = -1;     // the heading column
    QString abbreviation; // the first heading value found, else the code
};

// The column groups of a dataset, in column order. Every row carries the same heading value
// (the class list it was written with), so the first row that has one names the group.
class ColumnGroups
{
public:
    static QList<ColumnGroup> find(const ClientDataset& data, const QString& headingPrefix);
};
