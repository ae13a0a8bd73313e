#pragma once

#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>
#include <Qt>

// How a column's value becomes printed text.
//   Auto   - by the field: a date field as a date, an HR... field as a time, a numeric field
//            as a number, anything else as it stands
//   Text   - as it stands
//   Date   - DD/MM/AAAA
//   Time   - "0930" as 09:30 (texts that are no 3 or 4 digits print as they stand)
//   Number - with the locale's decimal and thousands separators
enum class ReportFormat { Auto, Text, Date, Time, Number };

// One printed column: a dataset field with its caption, its width in millimetres, its
// alignment and its format. In the class-group columns `field` is the column's prefix, one
// of the definition's ReportClassGroups fields; the class code follows it in the dataset.
struct ReportColumn
{
    QString field;
    QString caption;
    double width = 20.0;
    Qt::Alignment alignment = Qt::AlignLeft;
    ReportFormat format = ReportFormat::Auto;
    int decimals = -1; // numbers: digits after the separator; -1 prints the shortest form

    bool operator==(const ReportColumn&) const = default;
};

// What the page header shows besides the column captions.
struct ReportPageHeader
{
    bool title = true;
    bool branch = true; // branch code and name
    bool referenceDate = true;
    bool pageNumber = true; // "Página n de m"
    bool printedAt = true;  // date and time of printing

    bool operator==(const ReportPageHeader&) const = default;
};

// Font family and sizes in points. The default family ships with fonts-dejavu-core, so
// accented words print on a bare machine.
struct ReportFonts
{
    QString family = QStringLiteral("DejaVu Sans");
    double titleSize = 12.0;
    double headerSize = 7.0;
    double bodySize = 6.5;

    bool operator==(const ReportFonts&) const = default;
};

// A group break: a new group starts whenever `field` changes from one printed row to the
// next; its header shows the formatted values of `captionColumns` joined by " - ".
// An empty field means no groups.
struct ReportGroup
{
    QString field;
    QList<ReportColumn> captionColumns;

    bool operator==(const ReportGroup&) const = default;
};

// How "Salvar como" writes the report as CSV. Both off is the CSV as it has always been.
//   linhaPorServico - one line per leg, day, class and service (the columns of the
//                     spreadsheet's "Serviços" sheet) instead of the printed layout
//   planilha        - for spreadsheets: UTF-8 byte-order mark, numbers with the locale's
//                     decimal separator, ";" between fields when that separator is a comma
//                     and "," otherwise
struct ReportCsvOptions
{
    bool linhaPorServico = false;
    bool planilha = false;

    bool operator==(const ReportCsvOptions&) const = default;
};

// How the dataset lays out its class groups (JSON "classGroups"): one group per service
// class, each a heading column <heading><class code> holding the class's abbreviation and
// four service columns <prefix><class code> with the service lines of a row, CR LF between
// them. Empty (no heading) when the dataset has no class groups.
struct ReportClassGroups
{
    QString heading;
    QString code;        // the service's code
    QString description; // its description
    QString quantity;    // its quantity, a number written as text
    QString cycle;       // its cycle

    bool isEmpty() const { return heading.isEmpty(); }
    // The service column prefixes, in their dataset order: what a class column may print.
    QStringList fields() const
    {
        return isEmpty() ? QStringList() : QStringList{code, description, quantity, cycle};
    }

    bool operator==(const ReportClassGroups&) const = default;
};

// The dataset's columns that the engine reads beside the printed ones (JSON "dataColumns"):
// the branch code and reference date the page header falls back to, the company code and
// abbreviation a file per company is parted and named by, the prefix of the columns whose
// texts are quantities (numbers in the workbook), and the leg values of a line per service in
// the order of ReportServiceLine's. An empty name is a column the dataset does not have.
struct ReportDataColumns
{
    QString branch;
    QString referenceDate;
    QString companyCode;
    QString companyAbbreviation;
    QString quantityPrefix;
    QStringList legs; // none, or one per leg value of ReportServiceLine

    bool isEmpty() const { return *this == ReportDataColumns(); }
    bool operator==(const ReportDataColumns&) const = default;
};

// One report definition, as kept in reports/<report code>/<name>.json.
struct ReportDefinition
{
    QString title;
    QPageSize::PageSizeId pageSize = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Landscape;
    QMarginsF margins{10.0, 10.0, 10.0, 10.0}; // millimetres
    ReportFonts fonts;
    ReportPageHeader header;
    QStringList sortFields; // for the printout only; the dataset keeps its order
    ReportGroup group;
    QList<ReportColumn> columns;      // the fixed columns, in printed order
    QList<ReportColumn> classColumns; // the columns of every class group, in printed order
    ReportClassGroups classGroups;    // how the dataset lays out the class groups
    ReportDataColumns dataColumns;    // the dataset's columns read beside the printed ones
    ReportCsvOptions csv;             // JSON "csv"; written only when an option is on
    // JSON "dados": the derived dataset the report prints, named as the report engine's
    // sources are registered (ReportEngine::setDerivedSource); empty = the plan itself.
    QString dados;

    bool operator==(const ReportDefinition&) const = default;

    // Reads a definition. A malformed text, an unknown key or a wrong value is a HostError
    // naming `fileName` (and the line, for a syntax error). A definition without
    // "classGroups" (written before it existed) takes `classGroups`, one without
    // "dataColumns" takes `dataColumns`.
    static ReportDefinition fromJson(const QByteArray& json, const QString& fileName,
                                     const ReportClassGroups& classGroups = {},
                                     const ReportDataColumns& dataColumns = {});
    QByteArray toJson() const;
};
