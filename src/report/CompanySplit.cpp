#include "report/CompanySplit.h"

#include "base/HostError.h"
#include "base/SaveFileSet.h"
#include "dataset/ClientDataset.h"
#include "host/MessageService.h"
#include "report/ReportCatalog.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString branchField = u"{filial}"_s;
const QString dateField = u"{data}"_s;

// Where the columns read here sit in the plan's packet.
struct Columns
{
    int code = -1;
    int abbreviation = -1;
    int branch = -1;
    int date = -1;
};

int indexOf(const DataPacket& packet, const QString& field)
{
    return field.isEmpty() ? -1 : packet.fieldIndex(field);
}

Columns columnsOf(const DataPacket& packet, const ReportDataColumns& names)
{
    return {indexOf(packet, names.companyCode), indexOf(packet, names.companyAbbreviation),
            indexOf(packet, names.branch), indexOf(packet, names.referenceDate)};
}

QString textAt(const QVariantList& row, int column)
{
    return column < 0 ? QString() : row.value(column).toString().trimmed();
}

// The pattern filled for one company; the branch and date the header prints, else the row's.
QString fileName(const QString& pattern, const QString& company, const ReportContext& context,
                 const QVariantList& row, const Columns& at)
{
    const QString branch =
        context.branchCode.isEmpty() ? textAt(row, at.branch) : context.branchCode;
    const QDate date = context.referenceDate.isValid()
                           ? context.referenceDate
                           : (at.date < 0 ? QDate() : row.value(at.date).toDate());
    QString name = pattern;
    name.replace(CompanySplit::companyField, company);
    name.replace(branchField, ReportCatalog::safeFileName(branch));
    name.replace(dateField, date.isValid() ? date.toString(u"yyyy-MM-dd"_s) : QString());
    return name;
}
} // namespace

const QString CompanySplit::companyField = u"{cia}"_s;

bool CompanySplit::namesCompany(const QString& pattern)
{
    return pattern.contains(companyField);
}

QString CompanySplit::withCompanyField(const QString& fileName)
{
    if (namesCompany(fileName))
        return fileName;
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    if (suffix.isEmpty())
        return fileName + u'-' + companyField;
    return fileName.chopped(suffix.size() + 1) + u'-' + companyField + u'.' + suffix;
}

CompanySplit::CompanySplit(const ClientDataset& plan, ReportContext context,
                           ReportDataColumns columns)
    : m_plan(plan), m_context(std::move(context)), m_columns(std::move(columns))
{
}

std::vector<CompanySplit::Part> CompanySplit::parts(const QString& pattern,
                                                    const ClientDataset* report) const
{
    const DataPacket plan = m_plan.toPacket();
    const Columns at = columnsOf(plan, m_columns);
    if (at.code < 0)
        throw HostError(u"O plano não tem a coluna %1: não é possível gravar um arquivo por "
                        u"companhia."_s.arg(m_columns.companyCode.isEmpty()
                                                ? u"da companhia (sem \"dataColumns\")"_s
                                                : m_columns.companyCode));

    // Rows by company code, the companies in the order of their names in the files.
    QMap<QString, QString> nameOf;   // code -> safe name
    QMap<QString, QString> filterOf; // code -> the code as the rows hold it
    QMap<QString, QString> shownOf;  // code -> the abbreviation as the plan shows it
    QMap<QString, QList<QVariantList>> rowsOf;
    const auto company = [&](const QVariantList& row, const Columns& in) {
        const QString code = textAt(row, in.code);
        if (!nameOf.contains(code)) {
            QString name = ReportCatalog::safeFileName(textAt(row, in.abbreviation));
            if (name.isEmpty())
                name = ReportCatalog::safeFileName(code);
            if (name.isEmpty())
                throw HostError(u"A companhia '%1' não tem um nome que sirva para arquivo."_s.arg(
                    textAt(row, in.abbreviation).isEmpty() ? code : textAt(row, in.abbreviation)));
            nameOf.insert(code, name);
            filterOf.insert(code, row.value(in.code).toString());
            shownOf.insert(code, textAt(row, in.abbreviation));
        }
        return code;
    };
    for (const QVariantList& row : plan.rows)
        rowsOf[company(row, at)].append(row);
    if (report) {
        const DataPacket named = report->toPacket();
        const Columns in = columnsOf(named, m_columns);
        if (in.code >= 0)
            for (const QVariantList& row : named.rows)
                if (!textAt(row, in.code).isEmpty())
                    company(row, in);
    }
    QList<QString> codes = nameOf.keys();
    std::stable_sort(codes.begin(), codes.end(), [&nameOf](const QString& a, const QString& b) {
        return QString::compare(nameOf[a], nameOf[b], Qt::CaseInsensitive) < 0;
    });

    std::vector<Part> out;
    QMap<QString, QString> companyOfFile; // cleaned, case-folded file name -> company
    for (const QString& code : std::as_const(codes)) {
        const QList<QVariantList> rows = rowsOf.value(code);
        const QString file = fileName(pattern, nameOf[code], m_context,
                                      rows.isEmpty() ? QVariantList() : rows.first(), at);
        const QString key = QDir::cleanPath(QFileInfo(file).absoluteFilePath()).toCaseFolded();
        // Named as the plan shows them and by code: two companies may share an abbreviation.
        // A company only the report names (every leg of it cancelled) has no plan row.
        const QString abbreviation = shownOf.value(code);
        const QString company =
            u"'%1' (código %2)"_s.arg(abbreviation.isEmpty() ? code : abbreviation, code);
        if (companyOfFile.contains(key))
            throw HostError(u"As companhias %1 e %2 iriam para o mesmo arquivo '%3'."_s.arg(
                companyOfFile[key], company, QDir::toNativeSeparators(file)));
        companyOfFile.insert(key, company);

        DataPacket part;
        part.fields = plan.fields;
        part.rows = rows;
        auto data = std::make_shared<ClientDataset>(m_plan.name());
        data->loadPacket(part);
        // The plan's own name of the column, not the definition's text, goes into the filter.
        data->setFilter(u"%1 = '%2'"_s.arg(plan.fields.at(at.code).name,
                                           QString(filterOf[code]).replace(u"'"_s, u"''"_s)));
        data->setFiltered(true);
        out.push_back({code, file, std::move(data)});
    }
    return out;
}

QList<CompanySplit::Company> CompanySplit::withoutRows(const QList<Company>& chosen) const
{
    const DataPacket plan = m_plan.toPacket();
    const int code = indexOf(plan, m_columns.companyCode);
    QSet<QString> present;
    for (const QVariantList& row : plan.rows)
        present.insert(textAt(row, code).toCaseFolded());
    QList<Company> out;
    for (const Company& c : chosen)
        if (!present.contains(c.code.trimmed().toCaseFolded()))
            out.append(c);
    return out;
}

QStringList CompanySplit::write(const QString& pattern, const QList<Company>& chosen,
                                const PartWriter& writePart, const ClientDataset* report) const
{
    SaveFileSet files;
    QSet<QString> withFile;
    for (const Part& part : parts(pattern, report)) {
        files.add(part.fileName,
                  [&](QIODevice& out) { writePart(*part.rows, part.fileName, out); });
        withFile.insert(part.code.toCaseFolded());
    }
    const QStringList written = files.commit();
    for (const Company& c : withoutRows(chosen))
        if (!withFile.contains(c.code.trimmed().toCaseFolded()))
            MessageService::current().showInformation(
                u"A companhia %1 não tem trechos no plano: nenhum arquivo gravado para ela."_s.arg(
                    c.label.isEmpty() ? c.code : c.label));
    return written;
}
