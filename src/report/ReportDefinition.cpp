#include "report/ReportDefinition.h"

#include "base/HostError.h"
#include "report/JsonLineIndex.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSizeF>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Collects every problem of one definition file, so the user sees them all at once, each
// with the line of the value at fault. Each value is checked against the range it can take
// when printed, so a hand-edited file cannot make the report take unbounded memory or time.
class DefinitionReader
{
public:
    DefinitionReader(const QByteArray& json, QString fileName)
        : m_lines(json), m_file(std::move(fileName))
    {
    }

    // Reports keys of the object at `path` that are not in `known`.
    void checkKeys(const QJsonObject& object, const QString& path, const QStringList& known,
                   const QString& where)
    {
        for (auto it = object.begin(); it != object.end(); ++it)
            if (!known.contains(it.key()))
                problem(at(path, it.key()), u"campo desconhecido \"%1\"%2"_s.arg(it.key(), where));
    }

    void problem(int line, const QString& text)
    {
        m_problems << (line > 0 ? u"linha %1: %2"_s.arg(line).arg(text) : text);
    }

    // The line of `key` in the object at `path` (or of the object itself without a key).
    int at(const QString& path, const QString& key = QString()) const
    {
        return m_lines.line(key.isEmpty() ? path : JsonLineIndex::member(path, key));
    }

    QString text(const QJsonObject& o, const QString& path, const QString& key,
                 const QString& fallback, const QString& where, qsizetype maxLength = 200)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return fallback;
        if (!v.isString()) {
            problem(at(path, key), u"\"%1\"%2 deve ser um texto"_s.arg(key, where));
            return fallback;
        }
        if (v.toString().size() > maxLength) {
            problem(at(path, key),
                    u"\"%1\"%2 passa de %3 caracteres"_s.arg(key, where).arg(maxLength));
            return fallback;
        }
        return v.toString();
    }

    // A number from `min` to `max`; outside, a problem and the fallback.
    double number(const QJsonObject& o, const QString& path, const QString& key, double fallback,
                  const QString& where, double min, double max)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return fallback;
        if (!v.isDouble() || !(v.toDouble() >= min && v.toDouble() <= max)) {
            problem(at(path, key),
                    u"\"%1\"%2 deve ser um número de %3 a %4"_s.arg(key, where).arg(min).arg(max));
            return fallback;
        }
        return v.toDouble();
    }

    bool flag(const QJsonObject& o, const QString& path, const QString& key, bool fallback)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return fallback;
        if (!v.isBool())
            problem(at(path, key), u"\"%1\" deve ser true ou false"_s.arg(key));
        return v.toBool(fallback);
    }

    QJsonObject object(const QJsonObject& o, const QString& path, const QString& key)
    {
        const QJsonValue v = o.value(key);
        if (!v.isUndefined() && !v.isObject())
            problem(at(path, key), u"\"%1\" deve ser um objeto"_s.arg(key));
        return v.toObject();
    }

    QJsonArray array(const QJsonObject& o, const QString& path, const QString& key)
    {
        const QJsonValue v = o.value(key);
        if (!v.isUndefined() && !v.isArray())
            problem(at(path, key), u"\"%1\" deve ser uma lista"_s.arg(key));
        return v.toArray();
    }

    // The array at `path` as texts (field names).
    QStringList texts(const QJsonArray& list, const QString& path)
    {
        QStringList out;
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (!list.at(i).isString() || list.at(i).toString().size() > 200)
                problem(m_lines.line(JsonLineIndex::element(path, i)),
                        u"cada item de \"%1\" deve ser um nome de campo"_s.arg(path));
            else
                out << list.at(i).toString();
        }
        return out;
    }

    QList<ReportColumn> columns(const QJsonArray& list, const QString& path, const QString& where)
    {
        QList<ReportColumn> out;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QString itemPath = JsonLineIndex::element(path, i);
            const QJsonValue item = list.at(i);
            if (!item.isObject()) {
                problem(at(itemPath), u"cada coluna de \"%1\" deve ser um objeto"_s.arg(where));
                continue;
            }
            const QJsonObject o = item.toObject();
            const QString in = u" (coluna de \"%1\")"_s.arg(where);
            checkKeys(
                o, itemPath,
                {u"field"_s, u"caption"_s, u"width"_s, u"align"_s, u"format"_s, u"decimals"_s}, in);
            ReportColumn c;
            c.field = text(o, itemPath, u"field"_s, QString(), in);
            if (c.field.isEmpty())
                problem(at(itemPath), u"coluna sem \"field\" em \"%1\""_s.arg(where));
            c.caption = text(o, itemPath, u"caption"_s, c.field, in);
            // A column is at most a metre wide: no paper is wider.
            c.width = number(o, itemPath, u"width"_s, c.width, in, 0.1, 1000);
            const QString align = text(o, itemPath, u"align"_s, u"left"_s, in);
            if (align == u"left")
                c.alignment = Qt::AlignLeft;
            else if (align == u"center")
                c.alignment = Qt::AlignHCenter;
            else if (align == u"right")
                c.alignment = Qt::AlignRight;
            else
                problem(at(itemPath, u"align"_s), u"alinhamento desconhecido \"%1\""_s.arg(align));
            const QString format = text(o, itemPath, u"format"_s, u"auto"_s, in);
            static const QStringList formats{u"auto"_s, u"text"_s, u"date"_s, u"time"_s,
                                             u"number"_s};
            if (formats.contains(format))
                c.format = ReportFormat(formats.indexOf(format));
            else
                problem(at(itemPath, u"format"_s), u"formato desconhecido \"%1\""_s.arg(format));
            // Beyond a double's 17 significant digits more decimals print only zeros.
            const QJsonValue decimals = o.value(u"decimals"_s);
            if (!decimals.isUndefined()) {
                const double d = number(o, itemPath, u"decimals"_s, -1, in, 0, 17);
                if (d != std::floor(d))
                    problem(at(itemPath, u"decimals"_s),
                            u"\"decimals\"%1 deve ser um número inteiro"_s.arg(in));
                else
                    c.decimals = int(d);
            }
            out << c;
        }
        return out;
    }

    [[noreturn]] void fail() const
    {
        throw HostError(
            u"Definição de relatório inválida em '%1':\n%2"_s.arg(m_file, m_problems.join(u'\n')));
    }
    bool failed() const { return !m_problems.isEmpty(); }

private:
    JsonLineIndex m_lines;
    QString m_file;
    QStringList m_problems;
};

QString alignmentName(Qt::Alignment a)
{
    if (a & Qt::AlignRight)
        return u"right"_s;
    if (a & Qt::AlignHCenter)
        return u"center"_s;
    return u"left"_s;
}

QJsonArray columnsToJson(const QList<ReportColumn>& columns)
{
    static const QStringList formats{u"auto"_s, u"text"_s, u"date"_s, u"time"_s, u"number"_s};
    QJsonArray out;
    for (const ReportColumn& c : columns) {
        QJsonObject o{{u"field"_s, c.field},
                      {u"caption"_s, c.caption},
                      {u"width"_s, c.width},
                      {u"align"_s, alignmentName(c.alignment)},
                      {u"format"_s, formats.value(int(c.format))}};
        if (c.decimals >= 0)
            o.insert(u"decimals"_s, c.decimals);
        out.append(o);
    }
    return out;
}

} // namespace

ReportDefinition ReportDefinition::fromJson(const QByteArray& json, const QString& fileName,
                                            const ReportClassGroups& classGroups,
                                            const ReportDataColumns& dataColumns)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        const int line = int(json.left(error.offset).count('\n')) + 1;
        throw HostError(
            u"Definição de relatório inválida em '%1', linha %2: %3."_s.arg(fileName).arg(line).arg(
                error.errorString()));
    }
    DefinitionReader r(json, fileName);
    if (!doc.isObject()) {
        r.problem(1, u"a definição deve ser um objeto JSON"_s);
        r.fail();
    }
    const QJsonObject root = doc.object();
    const QString top;
    r.checkKeys(root, top,
                {u"title"_s, u"page"_s, u"fonts"_s, u"header"_s, u"sort"_s, u"group"_s,
                 u"columns"_s, u"classColumns"_s, u"classGroups"_s, u"dataColumns"_s, u"csv"_s,
                 u"dados"_s},
                QString());

    ReportDefinition d;
    d.title = r.text(root, top, u"title"_s, QString(), QString(), 500);
    d.dados = r.text(root, top, u"dados"_s, QString(), QString());

    const QString pagePath = u"page"_s;
    const QJsonObject page = r.object(root, top, pagePath);
    r.checkKeys(page, pagePath, {u"size"_s, u"orientation"_s, u"margins"_s}, u" em \"page\""_s);
    const QString size = r.text(page, pagePath, u"size"_s, u"A4"_s, QString());
    bool sizeFound = false;
    for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
        if (QPageSize::key(QPageSize::PageSizeId(id)).compare(size, Qt::CaseInsensitive) == 0) {
            d.pageSize = QPageSize::PageSizeId(id);
            sizeFound = true;
            break;
        }
    }
    if (!sizeFound)
        r.problem(r.at(pagePath, u"size"_s), u"tamanho de página desconhecido \"%1\""_s.arg(size));
    const QString orientation = r.text(page, pagePath, u"orientation"_s, u"landscape"_s, QString());
    if (orientation == u"portrait")
        d.orientation = QPageLayout::Portrait;
    else if (orientation != u"landscape")
        r.problem(r.at(pagePath, u"orientation"_s),
                  u"orientação desconhecida \"%1\""_s.arg(orientation));
    const QString marginsPath = u"page/margins"_s;
    const QJsonObject margins = r.object(page, pagePath, u"margins"_s);
    r.checkKeys(margins, marginsPath, {u"left"_s, u"top"_s, u"right"_s, u"bottom"_s},
                u" em \"margins\""_s);
    const auto margin = [&](const QString& key, double fallback) {
        return r.number(margins, marginsPath, key, fallback, u" em \"margins\""_s, 0, 200);
    };
    d.margins =
        QMarginsF(margin(u"left"_s, d.margins.left()), margin(u"top"_s, d.margins.top()),
                  margin(u"right"_s, d.margins.right()), margin(u"bottom"_s, d.margins.bottom()));
    // The margins must leave room to print on.
    QSizeF paper = QPageSize(d.pageSize).size(QPageSize::Millimeter);
    if (d.orientation == QPageLayout::Landscape)
        paper.transpose();
    if (d.margins.left() + d.margins.right() > paper.width() - 10 ||
        d.margins.top() + d.margins.bottom() > paper.height() - 10)
        r.problem(r.at(pagePath, u"margins"_s),
                  u"as margens não deixam espaço para imprimir numa página %1 de %2 × %3 mm"_s
                      .arg(QPageSize::key(d.pageSize))
                      .arg(qRound(paper.width()))
                      .arg(qRound(paper.height())));

    const QString fontsPath = u"fonts"_s;
    const QJsonObject fonts = r.object(root, top, fontsPath);
    r.checkKeys(fonts, fontsPath, {u"family"_s, u"title"_s, u"header"_s, u"body"_s},
                u" em \"fonts\""_s);
    d.fonts.family = r.text(fonts, fontsPath, u"family"_s, d.fonts.family, QString(), 100);
    const auto points = [&](const QString& key, double fallback) {
        return r.number(fonts, fontsPath, key, fallback, u" em \"fonts\""_s, 1, 72);
    };
    d.fonts.titleSize = points(u"title"_s, d.fonts.titleSize);
    d.fonts.headerSize = points(u"header"_s, d.fonts.headerSize);
    d.fonts.bodySize = points(u"body"_s, d.fonts.bodySize);

    const QString headerPath = u"header"_s;
    const QJsonObject header = r.object(root, top, headerPath);
    r.checkKeys(header, headerPath,
                {u"title"_s, u"branch"_s, u"referenceDate"_s, u"pageNumber"_s, u"printedAt"_s},
                u" em \"header\""_s);
    d.header.title = r.flag(header, headerPath, u"title"_s, true);
    d.header.branch = r.flag(header, headerPath, u"branch"_s, true);
    d.header.referenceDate = r.flag(header, headerPath, u"referenceDate"_s, true);
    d.header.pageNumber = r.flag(header, headerPath, u"pageNumber"_s, true);
    d.header.printedAt = r.flag(header, headerPath, u"printedAt"_s, true);

    d.sortFields = r.texts(r.array(root, top, u"sort"_s), u"sort"_s);
    const QString groupPath = u"group"_s;
    const QJsonObject group = r.object(root, top, groupPath);
    r.checkKeys(group, groupPath, {u"field"_s, u"caption"_s}, u" em \"group\""_s);
    d.group.field = r.text(group, groupPath, u"field"_s, QString(), QString());
    d.group.captionColumns =
        r.columns(r.array(group, groupPath, u"caption"_s), u"group/caption"_s, u"caption"_s);
    d.columns = r.columns(r.array(root, top, u"columns"_s), u"columns"_s, u"columns"_s);
    d.classColumns =
        r.columns(r.array(root, top, u"classColumns"_s), u"classColumns"_s, u"classColumns"_s);
    d.classGroups = classGroups;
    const QString groupsPath = u"classGroups"_s;
    if (root.contains(groupsPath)) {
        const QJsonObject groups = r.object(root, top, groupsPath);
        const QString where = u" em \"classGroups\""_s;
        const QStringList keys{u"heading"_s, u"code"_s, u"description"_s, u"quantity"_s,
                               u"cycle"_s};
        r.checkKeys(groups, groupsPath, keys, where);
        QStringList names;
        for (const QString& key : keys) {
            names << r.text(groups, groupsPath, key, QString(), where);
            if (names.last().isEmpty())
                r.problem(r.at(top, groupsPath), u"falta \"%1\"%2"_s.arg(key, where));
        }
        d.classGroups = {names[0], names[1], names[2], names[3], names[4]};
    }
    d.dataColumns = dataColumns;
    const QString dataPath = u"dataColumns"_s;
    if (root.contains(dataPath)) {
        const QJsonObject data = r.object(root, top, dataPath);
        const QString where = u" em \"dataColumns\""_s;
        r.checkKeys(data, dataPath,
                    {u"branch"_s, u"referenceDate"_s, u"companyCode"_s, u"companyAbbreviation"_s,
                     u"quantityPrefix"_s, u"legs"_s},
                    where);
        d.dataColumns = {r.text(data, dataPath, u"branch"_s, QString(), where),
                         r.text(data, dataPath, u"referenceDate"_s, QString(), where),
                         r.text(data, dataPath, u"companyCode"_s, QString(), where),
                         r.text(data, dataPath, u"companyAbbreviation"_s, QString(), where),
                         r.text(data, dataPath, u"quantityPrefix"_s, QString(), where),
                         r.texts(r.array(data, dataPath, u"legs"_s), u"dataColumns/legs"_s)};
    }
    const QStringList prefixes = d.classGroups.fields();
    for (qsizetype i = 0; i < d.classColumns.size(); ++i) {
        const ReportColumn& c = d.classColumns.at(i);
        if (!prefixes.contains(c.field, Qt::CaseInsensitive))
            r.problem(r.at(JsonLineIndex::element(u"classColumns"_s, i), u"field"_s),
                      u"coluna de classe desconhecida \"%1\" (%2)"_s.arg(
                          c.field, prefixes.isEmpty() ? u"sem \"classGroups\""_s
                                                      : u"use "_s + prefixes.join(u", ")));
    }

    const QString csvPath = u"csv"_s;
    const QJsonObject csv = r.object(root, top, csvPath);
    r.checkKeys(csv, csvPath, {u"linhaPorServico"_s, u"planilha"_s}, u" em \"csv\""_s);
    d.csv.linhaPorServico = r.flag(csv, csvPath, u"linhaPorServico"_s, false);
    d.csv.planilha = r.flag(csv, csvPath, u"planilha"_s, false);

    if (r.failed())
        r.fail();
    return d;
}

QByteArray ReportDefinition::toJson() const
{
    QJsonObject root;
    root.insert(u"title"_s, title);
    if (!dados.isEmpty()) // the plan's own definitions keep their text without the key
        root.insert(u"dados"_s, dados);
    root.insert(u"page"_s,
                QJsonObject{{u"size"_s, QPageSize::key(pageSize)},
                            {u"orientation"_s,
                             orientation == QPageLayout::Portrait ? u"portrait"_s : u"landscape"_s},
                            {u"margins"_s, QJsonObject{{u"left"_s, margins.left()},
                                                       {u"top"_s, margins.top()},
                                                       {u"right"_s, margins.right()},
                                                       {u"bottom"_s, margins.bottom()}}}});
    root.insert(u"fonts"_s, QJsonObject{{u"family"_s, fonts.family},
                                        {u"title"_s, fonts.titleSize},
                                        {u"header"_s, fonts.headerSize},
                                        {u"body"_s, fonts.bodySize}});
    root.insert(u"header"_s, QJsonObject{{u"title"_s, header.title},
                                         {u"branch"_s, header.branch},
                                         {u"referenceDate"_s, header.referenceDate},
                                         {u"pageNumber"_s, header.pageNumber},
                                         {u"printedAt"_s, header.printedAt}});
    root.insert(u"sort"_s, QJsonArray::fromStringList(sortFields));
    root.insert(u"group"_s, QJsonObject{{u"field"_s, group.field},
                                        {u"caption"_s, columnsToJson(group.captionColumns)}});
    root.insert(u"columns"_s, columnsToJson(columns));
    root.insert(u"classColumns"_s, columnsToJson(classColumns));
    if (!classGroups.isEmpty())
        root.insert(u"classGroups"_s, QJsonObject{{u"heading"_s, classGroups.heading},
                                                  {u"code"_s, classGroups.code},
                                                  {u"description"_s, classGroups.description},
                                                  {u"quantity"_s, classGroups.quantity},
                                                  {u"cycle"_s, classGroups.cycle}});
    if (!dataColumns.isEmpty())
        root.insert(u"dataColumns"_s,
                    QJsonObject{{u"branch"_s, dataColumns.branch},
                                {u"referenceDate"_s, dataColumns.referenceDate},
                                {u"companyCode"_s, dataColumns.companyCode},
                                {u"companyAbbreviation"_s, dataColumns.companyAbbreviation},
                                {u"quantityPrefix"_s, dataColumns.quantityPrefix},
                                {u"legs"_s, QJsonArray::fromStringList(dataColumns.legs)}});
    // Absent options keep the text of the definitions written before they existed.
    if (csv != ReportCsvOptions())
        root.insert(u"csv"_s, QJsonObject{{u"linhaPorServico"_s, csv.linhaPorServico},
                                          {u"planilha"_s, csv.planilha}});
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}
