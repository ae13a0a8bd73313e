#pragma once

#include "XlsxArchive.h"

#include <QList>
#include <QStringList>
#include <QVariant>

// What a workbook's small parts say about its sheets, read once before a sheet is streamed:
// the sheets in the workbook's order and the part each is kept in (workbook.xml through its
// relationships), the shared strings, which cell styles format a number as a date or a time
// (the builtin formats 14-22 and 45-47, and custom formats with day, month, year or hour
// codes), and the date system (1900, or 1904 where the workbook says so).
class XlsxWorkbook
{
public:
    // Reads the workbook's parts from `archive`; false with `fault` when one is missing or
    // damaged.
    bool read(const XlsxArchive& archive, QString* fault);

    QStringList sheetNames() const { return m_sheetNames; }
    // The part of the sheet `name` (the first sheet when empty); empty when there is none.
    QString sheetPart(const QString& name) const;
    const QStringList& sharedStrings() const { return m_sharedStrings; }

    enum class Kind { Number, Date, DateTime, Time };
    // How cell style `style` (the s= index) shows a number.
    Kind styleKind(int style) const;
    // A number of that kind as a cell's value: a double, or a QDate, QDateTime or QTime from
    // the workbook's date system; a serial number outside the dates a workbook can hold stays
    // a double.
    QVariant value(double number, Kind kind) const;

    static Kind formatKind(int numFmtId, const QString& formatCode);

    // Limits for the parts read whole.
    static constexpr qint64 maxPartBytes = 256ll << 20;

private:
    bool readWorkbook(const XlsxArchive& archive, QString* fault);
    bool readStyles(const XlsxArchive& archive, QString* fault);
    bool readSharedStrings(const XlsxArchive& archive, QString* fault);

    QStringList m_sheetNames;
    QStringList m_sheetParts;
    QString m_stylesPart;
    QString m_sharedStringsPart;
    QList<Kind> m_styleKinds;
    QStringList m_sharedStrings;
    bool m_date1904 = false;
};
