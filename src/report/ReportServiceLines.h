#pragma once

#include "report/ReportDefinition.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <functional>
#include <optional>

class ClientDataset;

// One service to load on one leg and day, in one class: a line of the spreadsheet's
// "Serviços" sheet and of the CSV's one-line-per-service form. Values are the dataset's,
// not the printed texts; the quantity is read back as a number where its text is one.
struct ReportServiceLine
{
    QString companyCode; // the abbreviation the plan shows
    QString companyName;
    QString flight;
    QString leg;
    QString base;
    QString takeOff; // as the dataset holds it ("0930")
    QString landing;
    QString equipment;
    QVariant passengers; // a number, or null
    QString dayName;     // the days it flies, e.g. "Diário"
    QDate date;          // the day of the leg
    QString classAbbreviation;
    QString serviceCode;
    QString description;
    QString quantityText;           // the dataset's text
    std::optional<double> quantity; // that text read as a number; none when it is no number
    QString cycle;
};

// The plan's services one line each, in the definition's print order: leg by leg (and day),
// class group by class group in the dataset's order, service line by service line. A line
// is made when asked for and kept by nobody, so a long plan costs one index entry per leg.
// The dataset must hold the leg columns of the definition's ReportDataColumns and the service
// columns of every class group its ReportClassGroups finds: one that lacks a column is a
// HostError naming it (applies() tells beforehand).
class ReportServiceLines
{
public:
    // The leg values of a line, as many as ReportDataColumns::legs names.
    static constexpr qsizetype legValueCount = 11;

    ReportServiceLines(const ReportDefinition& definition, const ClientDataset& data);

    // Whether `data` has the plan's layout: the definition's leg columns and at least one
    // class group of its ReportClassGroups, with all its service columns.
    static bool applies(const ReportDefinition& definition, const ClientDataset& data);
    // The column captions, in the order of the values of a line.
    static QStringList captions();

    qsizetype legCount() const { return m_order.size(); }
    // Calls `sink` with every service line of the leg printed at `index`, in order.
    void forEachOfLeg(qsizetype index,
                      const std::function<void(const ReportServiceLine&)>& sink) const;

    // A quantity text of the dataset as a number: in the current locale (the one the plan
    // was written in), else in the C locale; a group separator is never accepted.
    static std::optional<double> readNumber(const QString& text);
    // A time as the dataset holds it ("930", "0930" or "09:30"); invalid when it is none.
    static QTime readTime(const QString& text);

private:
    struct ClassColumns
    {
        int abbreviation = -1;
        QString fallbackAbbreviation;
        int code = -1;
        int description = -1;
        int quantity = -1;
        int cycle = -1;
    };

    const ClientDataset& m_data;
    QList<int> m_legColumns; // per leg value of a line, in the order of the struct
    QList<ClassColumns> m_classes;
    QList<int> m_order;
};
