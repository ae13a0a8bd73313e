/*
 * Turns the JSON text of a report definition into a ReportDefinition and back. Reading parses the
 * text first, then one DefinitionReader walks the tree: each getter returns the value, or records
 * a problem and returns a fallback so that reading can go on. A syntax error or a root that is no
 * object throws at once; other problems are thrown together at the end, so no half-valid
 * definition reaches the caller. The class groups and data columns have to be settled before the
 * class columns are checked against them. Writing gathers name and value pairs and sorts them by
 * name, leaving out some optional parts.
 */
#include "report/ReportDefinition.h"

#include "base/HostError.h"
#include "wire/JsonValue.h"
#include "wire/JsonWriter.h"

#include <QSizeF>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Stands in for an absent or mistyped object. Lookups in it find nothing, so the getters return
// their fallbacks and callers need no null check.
const JsonValue& emptyObject()
{
    // Static because callers keep a reference to it; a local value would be gone once the function
    // returned.
    static const JsonValue empty = JsonValue::object();
    return empty;
}

const JsonValue& emptyArray()
{
    static const JsonValue empty = JsonValue::array();
    return empty;
}

// Collects every problem of one definition file, so the user sees them all at once, each
// with the line of the value at fault. Each value is checked against the range it can take
// when printed, so a hand-edited file cannot make the report take unbounded memory or time.
class DefinitionReader
{
public:
    // The file name is used only in the message that fail() builds; the reader itself opens no
    // file.
    explicit DefinitionReader(QString fileName) : m_file(std::move(fileName)) {}

    // Reports keys of `object` that are not in `known`, in the order of their names.
    void checkKeys(const JsonValue& object, const QStringList& known, const QString& where)
    {
        QStringList keys;
        for (const JsonValue::Member& m : object.members())
            keys << m.first;
        // Sorting makes the order of the messages independent of the order in the file, and brings
        // equal keys together. An unknown key written twice is then reported once, with the line
        // at() finds for it.
        keys.sort();
        keys.removeDuplicates();
        for (const QString& key : std::as_const(keys))
            if (!known.contains(key))
                problem(at(object, key), u"campo desconhecido \"%1\"%2"_s.arg(key, where));
    }

    void problem(int line, const QString& text)
    {
        m_problems << (line > 0 ? u"linha %1: %2"_s.arg(line).arg(text) : text);
    }

    // The line of `key` in `object` (the last one when a key repeats); 0 when it has none.
    static int at(const JsonValue& object, const QString& key)
    {
        const JsonValue* v = object.member(key);
        return v ? v->line() : 0;
    }

    // An absent key gives the fallback silently; a value of another type or one that is too long
    // gives it with a problem. A text of exactly `maxLength` passes, and so does an empty one:
    // callers that need a name check for that themselves.
    QString text(const JsonValue& o, const QString& key, const QString& fallback,
                 const QString& where, qsizetype maxLength = 200)
    {
        const JsonValue* v = o.member(key);
        if (!v)
            return fallback;
        if (!v->isString()) {
            problem(v->line(), u"\"%1\"%2 deve ser um texto"_s.arg(key, where));
            return fallback;
        }
        if (v->toString().size() > maxLength) {
            problem(v->line(), u"\"%1\"%2 passa de %3 caracteres"_s.arg(key, where).arg(maxLength));
            return fallback;
        }
        return v->toString();
    }

    // A number from `min` to `max`; outside, a problem and the fallback.
    double number(const JsonValue& o, const QString& key, double fallback, const QString& where,
                  double min, double max)
    {
        const JsonValue* v = o.member(key);
        if (!v)
            return fallback;
        // Written as "not inside the range" rather than "below or above it", so that a NaN, which
        // fails both comparisons, is refused too. Both limits are allowed values.
        if (!v->isNumber() || !(v->toDouble() >= min && v->toDouble() <= max)) {
            problem(v->line(),
                    u"\"%1\"%2 deve ser um número de %3 a %4"_s.arg(key, where).arg(min).arg(max));
            return fallback;
        }
        return v->toDouble();
    }

    // Accepts only true and false: a 0, a 1 or the text "true" is a problem, not a conversion.
    bool flag(const JsonValue& o, const QString& key, bool fallback)
    {
        const JsonValue* v = o.member(key);
        if (!v)
            return fallback;
        if (v->kind() != JsonValue::Kind::Bool) {
            problem(v->line(), u"\"%1\" deve ser true ou false"_s.arg(key));
            return fallback;
        }
        return v->toBool();
    }

    // The member `key` of `o` when it is an object; an empty one when absent or of another type.
    const JsonValue& object(const JsonValue& o, const QString& key)
    {
        const JsonValue* v = o.member(key);
        if (v && !v->isObject())
            problem(v->line(), u"\"%1\" deve ser um objeto"_s.arg(key));
        // After a wrong type the caller goes on with the empty object, so the mistake does not
        // stop the checks of the rest of the file. The reference points into `o`'s tree or to the
        // static object, so the tree must outlive it.
        return v && v->isObject() ? *v : emptyObject();
    }

    // The same contract as object(), for lists: an absent or mistyped list reads as one without
    // items, so loops over it do nothing.
    const JsonValue& array(const JsonValue& o, const QString& key)
    {
        const JsonValue* v = o.member(key);
        if (v && !v->isArray())
            problem(v->line(), u"\"%1\" deve ser uma lista"_s.arg(key));
        return v && v->isArray() ? *v : emptyArray();
    }

    // The items of `list` as texts (field names); `name` is the list's, for the message.
    QStringList texts(const JsonValue& list, const QString& name)
    {
        // A bad item is reported and skipped. The others keep their order, which matters for the
        // sort fields and the leg columns; duplicates and empty names are kept.
        QStringList out;
        for (const JsonValue& item : list.items()) {
            if (!item.isString() || item.toString().size() > 200)
                problem(item.line(), u"cada item de \"%1\" deve ser um nome de campo"_s.arg(name));
            else
                out << item.toString();
        }
        return out;
    }

    // Reads a list of columns in file order. `where` is the list's key and serves only the
    // messages. An item that is no object is left out, while a column with a wrong value is still
    // added, so that its remaining members get checked as well.
    QList<ReportColumn> columns(const JsonValue& list, const QString& where)
    {
        QList<ReportColumn> out;
        for (const JsonValue& o : list.items()) {
            if (!o.isObject()) {
                problem(o.line(), u"cada coluna de \"%1\" deve ser um objeto"_s.arg(where));
                continue;
            }
            const QString in = u" (coluna de \"%1\")"_s.arg(where);
            checkKeys(
                o, {u"field"_s, u"caption"_s, u"width"_s, u"align"_s, u"format"_s, u"decimals"_s},
                in);
            ReportColumn c;
            c.field = text(o, u"field"_s, QString(), in);
            // An empty name counts as missing. Reading the column goes on, so its other mistakes
            // show up in the same message.
            if (c.field.isEmpty())
                problem(o.line(), u"coluna sem \"field\" em \"%1\""_s.arg(where));
            // Without a caption the column is headed by its field name; a caption given as an
            // empty text stays empty.
            c.caption = text(o, u"caption"_s, c.field, in);
            // A column is at most a metre wide: no paper is wider.
            c.width = number(o, u"width"_s, c.width, in, 0.1, 1000);
            // The comparison is case-sensitive, so "Right" is refused. An absent key reads as
            // "left".
            const QString align = text(o, u"align"_s, u"left"_s, in);
            if (align == u"left")
                c.alignment = Qt::AlignLeft;
            else if (align == u"center")
                c.alignment = Qt::AlignHCenter;
            else if (align == u"right")
                c.alignment = Qt::AlignRight;
            else
                problem(at(o, u"align"_s), u"alinhamento desconhecido \"%1\""_s.arg(align));
            const QString format = text(o, u"format"_s, u"auto"_s, in);
            // The position in this list is the value of the enum, so it must follow the order of
            // ReportFormat: "time" is at 3, and so is ReportFormat::Time. columnsToJson() depends
            // on the same order.
            static const QStringList formats{u"auto"_s, u"text"_s, u"date"_s, u"time"_s,
                                             u"number"_s};
            if (formats.contains(format))
                c.format = ReportFormat(formats.indexOf(format));
            else
                problem(at(o, u"format"_s), u"formato desconhecido \"%1\""_s.arg(format));
            // Beyond a double's 17 significant digits more decimals print only zeros.
            if (o.member(u"decimals"_s)) {
                // When the value is refused, number() returns -1. That is a whole number, so it
                // raises no second problem and leaves `decimals` at the shortest form. A 2.5 is
                // inside the range and is caught by the next check instead.
                const double d = number(o, u"decimals"_s, -1, in, 0, 17);
                if (d != std::floor(d))
                    problem(at(o, u"decimals"_s),
                            u"\"decimals\"%1 deve ser um número inteiro"_s.arg(in));
                else
                    c.decimals = int(d);
            }
            out << c;
        }
        return out;
    }

    // Throws all the recorded problems as one message, one per line under the file name.
    [[noreturn]] void fail() const
    {
        throw HostError(
            u"Definição de relatório inválida em '%1':\n%2"_s.arg(m_file, m_problems.join(u'\n')));
    }
    bool failed() const { return !m_problems.isEmpty(); }

private:
    QString m_file;
    QStringList m_problems;
};

// The inverse of the align names read in columns(). Alignment is a set of flags, so each is tested
// by its bit; whatever has neither the right nor the centre bit is written as "left", the default.
QString alignmentName(Qt::Alignment a)
{
    if (a & Qt::AlignRight)
        return u"right"_s;
    if (a & Qt::AlignHCenter)
        return u"center"_s;
    return u"left"_s;
}

// An object with its members in the order of their names, the order definitions have always
// been written in.
JsonValue objectOf(QList<JsonValue::Member> members)
{
    // A stable sort keeps members of equal name in the order they were given, so the output
    // depends on nothing but the input. The list is taken by value because its members are moved
    // out below.
    std::stable_sort(
        members.begin(), members.end(),
        [](const JsonValue::Member& x, const JsonValue::Member& y) { return x.first < y.first; });
    JsonValue out = JsonValue::object();
    for (JsonValue::Member& m : members)
        out.insert(std::move(m.first), std::move(m.second));
    return out;
}

// Writes columns in the form that DefinitionReader::columns() reads, with every default spelled
// out except `decimals`.
JsonValue columnsToJson(const QList<ReportColumn>& columns)
{
    static const QStringList formats{u"auto"_s, u"text"_s, u"date"_s, u"time"_s, u"number"_s};
    JsonValue out = JsonValue::array();
    for (const ReportColumn& c : columns) {
        QList<JsonValue::Member> o{
            {u"field"_s, JsonValue::fromString(c.field)},
            {u"caption"_s, JsonValue::fromString(c.caption)},
            {u"width"_s, JsonValue::fromDouble(c.width)},
            {u"align"_s, JsonValue::fromString(alignmentName(c.alignment))},
            {u"format"_s, JsonValue::fromString(formats.value(int(c.format)))}};
        // -1 stands for the shortest form and is left out, because the reader accepts only 0 to 17
        // here. Appending it last is harmless: objectOf() puts it between "caption" and "field".
        if (c.decimals >= 0)
            o.append({u"decimals"_s, JsonValue::fromInteger(c.decimals)});
        out.append(objectOf(std::move(o)));
    }
    return out;
}

} // namespace

ReportDefinition ReportDefinition::fromJson(const QByteArray& json, const QString& fileName,
                                            const ReportClassGroups& classGroups,
                                            const ReportDataColumns& dataColumns)
{
    // Text that does not parse leaves no tree to check, so this error is thrown alone with the
    // parser's line.
    const JsonReadResult read = readJsonFile(json);
    if (read.status != JsonReadResult::Status::Ok)
        throw HostError(u"Definição de relatório inválida em '%1', linha %2: %3."_s.arg(fileName)
                            .arg(read.errorLine)
                            .arg(read.error));
    DefinitionReader r(fileName);
    // The checks below look up members of the root, so a list or a plain value at the top ends the
    // reading here.
    if (!read.value.isObject()) {
        r.problem(1, u"a definição deve ser um objeto JSON"_s);
        r.fail();
    }
    const JsonValue& root = read.value;
    // A key that toJson() writes must be in this list, or a definition saved by the program would
    // be refused when read again. The same holds for the key lists of the nested objects.
    r.checkKeys(root,
                {u"title"_s, u"page"_s, u"fonts"_s, u"header"_s, u"sort"_s, u"group"_s,
                 u"columns"_s, u"classColumns"_s, u"classGroups"_s, u"dataColumns"_s, u"csv"_s,
                 u"dados"_s},
                QString());

    ReportDefinition d;
    d.title = r.text(root, u"title"_s, QString(), QString(), 500);
    d.dados = r.text(root, u"dados"_s, QString(), QString());

    const JsonValue& page = r.object(root, u"page"_s);
    r.checkKeys(page, {u"size"_s, u"orientation"_s, u"margins"_s}, u" em \"page\""_s);
    const QString size = r.text(page, u"size"_s, u"A4"_s, QString());
    bool sizeFound = false;
    // Qt's own page size keys are the accepted names, compared without regard to case, so "a4"
    // finds A4. An unknown name leaves A4 in `d`, and the margin check below then measures against
    // that.
    for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
        if (QPageSize::key(QPageSize::PageSizeId(id)).compare(size, Qt::CaseInsensitive) == 0) {
            d.pageSize = QPageSize::PageSizeId(id);
            sizeFound = true;
            break;
        }
    }
    if (!sizeFound)
        r.problem(r.at(page, u"size"_s), u"tamanho de página desconhecido \"%1\""_s.arg(size));
    const QString orientation = r.text(page, u"orientation"_s, u"landscape"_s, QString());
    // Landscape is already the default of `d`, so only portrait has to be stored.
    if (orientation == u"portrait")
        d.orientation = QPageLayout::Portrait;
    else if (orientation != u"landscape")
        r.problem(r.at(page, u"orientation"_s),
                  u"orientação desconhecida \"%1\""_s.arg(orientation));
    const JsonValue& margins = r.object(page, u"margins"_s);
    r.checkKeys(margins, {u"left"_s, u"top"_s, u"right"_s, u"bottom"_s}, u" em \"margins\""_s);
    // The fallbacks come from `d.margins` while it still holds the defaults, so a file may give
    // just one side and keep 10 mm on the others.
    const auto margin = [&](const QString& key, double fallback) {
        return r.number(margins, key, fallback, u" em \"margins\""_s, 0, 200);
    };
    d.margins =
        QMarginsF(margin(u"left"_s, d.margins.left()), margin(u"top"_s, d.margins.top()),
                  margin(u"right"_s, d.margins.right()), margin(u"bottom"_s, d.margins.bottom()));
    // The margins must leave room to print on.
    QSizeF paper = QPageSize(d.pageSize).size(QPageSize::Millimeter);
    // Page sizes are given upright, so landscape swaps the sides before the margins are measured:
    // A4 becomes 297 × 210 mm.
    if (d.orientation == QPageLayout::Landscape)
        paper.transpose();
    // At least 10 mm must remain each way. On landscape A4, left and right may add up to 287 and
    // top and bottom to 200. Small paper can fail with the default margins alone, and the message
    // then has no line because the file has no "margins" key.
    if (d.margins.left() + d.margins.right() > paper.width() - 10 ||
        d.margins.top() + d.margins.bottom() > paper.height() - 10)
        r.problem(r.at(page, u"margins"_s),
                  u"as margens não deixam espaço para imprimir numa página %1 de %2 × %3 mm"_s
                      .arg(QPageSize::key(d.pageSize))
                      .arg(qRound(paper.width()))
                      .arg(qRound(paper.height())));

    const JsonValue& fonts = r.object(root, u"fonts"_s);
    r.checkKeys(fonts, {u"family"_s, u"title"_s, u"header"_s, u"body"_s}, u" em \"fonts\""_s);
    d.fonts.family = r.text(fonts, u"family"_s, d.fonts.family, QString(), 100);
    const auto points = [&](const QString& key, double fallback) {
        return r.number(fonts, key, fallback, u" em \"fonts\""_s, 1, 72);
    };
    d.fonts.titleSize = points(u"title"_s, d.fonts.titleSize);
    d.fonts.headerSize = points(u"header"_s, d.fonts.headerSize);
    d.fonts.bodySize = points(u"body"_s, d.fonts.bodySize);

    const JsonValue& header = r.object(root, u"header"_s);
    r.checkKeys(header,
                {u"title"_s, u"branch"_s, u"referenceDate"_s, u"pageNumber"_s, u"printedAt"_s},
                u" em \"header\""_s);
    // Header parts are on unless switched off, so a definition without "header" prints them all;
    // the csv options further down are off unless switched on.
    d.header.title = r.flag(header, u"title"_s, true);
    d.header.branch = r.flag(header, u"branch"_s, true);
    d.header.referenceDate = r.flag(header, u"referenceDate"_s, true);
    d.header.pageNumber = r.flag(header, u"pageNumber"_s, true);
    d.header.printedAt = r.flag(header, u"printedAt"_s, true);

    d.sortFields = r.texts(r.array(root, u"sort"_s), u"sort"_s);
    const JsonValue& group = r.object(root, u"group"_s);
    r.checkKeys(group, {u"field"_s, u"caption"_s}, u" em \"group\""_s);
    d.group.field = r.text(group, u"field"_s, QString(), QString());
    d.group.captionColumns = r.columns(r.array(group, u"caption"_s), u"caption"_s);
    d.columns = r.columns(r.array(root, u"columns"_s), u"columns"_s);
    const JsonValue& classList = r.array(root, u"classColumns"_s);
    d.classColumns = r.columns(classList, u"classColumns"_s);
    // The caller's groups hold only while the file has none of its own.
    d.classGroups = classGroups;
    const QString groupsKey = u"classGroups"_s;
    // The file's groups replace the caller's as a whole: all five names must be there and not
    // empty, and a missing one is not filled in from the argument.
    if (root.member(groupsKey)) {
        const JsonValue& groups = r.object(root, groupsKey);
        const QString where = u" em \"classGroups\""_s;
        const QStringList keys{u"heading"_s, u"code"_s, u"description"_s, u"quantity"_s,
                               u"cycle"_s};
        r.checkKeys(groups, keys, where);
        QStringList names;
        for (const QString& key : keys) {
            names << r.text(groups, key, QString(), where);
            if (names.last().isEmpty())
                r.problem(r.at(root, groupsKey), u"falta \"%1\"%2"_s.arg(key, where));
        }
        // Filled by position, so `keys` has to keep the member order of ReportClassGroups:
        // heading, code, description, quantity, cycle.
        d.classGroups = {names[0], names[1], names[2], names[3], names[4]};
    }
    d.dataColumns = dataColumns;
    const QString dataPath = u"dataColumns"_s;
    // Replaces the caller's columns as a whole, as above, but here a missing name is allowed and
    // stays empty, meaning the dataset has no such column.
    if (root.member(dataPath)) {
        const JsonValue& data = r.object(root, dataPath);
        const QString where = u" em \"dataColumns\""_s;
        r.checkKeys(data,
                    {u"branch"_s, u"referenceDate"_s, u"companyCode"_s, u"companyAbbreviation"_s,
                     u"quantityPrefix"_s, u"legs"_s},
                    where);
        d.dataColumns = {r.text(data, u"branch"_s, QString(), where),
                         r.text(data, u"referenceDate"_s, QString(), where),
                         r.text(data, u"companyCode"_s, QString(), where),
                         r.text(data, u"companyAbbreviation"_s, QString(), where),
                         r.text(data, u"quantityPrefix"_s, QString(), where),
                         r.texts(r.array(data, u"legs"_s), u"dataColumns/legs"_s)};
    }
    // Taken after both sources of class groups have been considered. Without groups the list is
    // empty, so every class column is then a problem. The heading is not in the list and cannot be
    // printed as a class column.
    const QStringList prefixes = d.classGroups.fields();
    for (qsizetype i = 0; i < d.classColumns.size(); ++i) {
        const ReportColumn& c = d.classColumns.at(i);
        if (!prefixes.contains(c.field, Qt::CaseInsensitive))
            r.problem(r.at(classList.items().at(i), u"field"_s),
                      u"coluna de classe desconhecida \"%1\" (%2)"_s.arg(
                          c.field, prefixes.isEmpty() ? u"sem \"classGroups\""_s
                                                      : u"use "_s + prefixes.join(u", ")));
    }

    const JsonValue& csv = r.object(root, u"csv"_s);
    r.checkKeys(csv, {u"linhaPorServico"_s, u"planilha"_s}, u" em \"csv\""_s);
    d.csv.linhaPorServico = r.flag(csv, u"linhaPorServico"_s, false);
    d.csv.planilha = r.flag(csv, u"planilha"_s, false);

    // The last step before returning: fallbacks put in place of wrong values never leave this
    // function.
    if (r.failed())
        r.fail();
    return d;
}

// The order of the appends below does not show in the output, since the root goes through
// objectOf() like the nested objects. Class groups and data columns that came from the caller in
// fromJson() are written out as the definition's own.
QByteArray ReportDefinition::toJson() const
{
    const auto text = [](const QString& t) { return JsonValue::fromString(t); };
    const auto number = [](double n) { return JsonValue::fromDouble(n); };
    const auto flag = [](bool b) { return JsonValue::fromBool(b); };
    QList<JsonValue::Member> root{{u"title"_s, text(title)}};
    if (!dados.isEmpty()) // the plan's own definitions keep their text without the key
        root.append({u"dados"_s, text(dados)});
    root.append(
        {u"page"_s,
         objectOf({{u"size"_s, text(QPageSize::key(pageSize))},
                   {u"orientation"_s,
                    text(orientation == QPageLayout::Portrait ? u"portrait"_s : u"landscape"_s)},
                   {u"margins"_s, objectOf({{u"left"_s, number(margins.left())},
                                            {u"top"_s, number(margins.top())},
                                            {u"right"_s, number(margins.right())},
                                            {u"bottom"_s, number(margins.bottom())}})}})});
    root.append({u"fonts"_s, objectOf({{u"family"_s, text(fonts.family)},
                                       {u"title"_s, number(fonts.titleSize)},
                                       {u"header"_s, number(fonts.headerSize)},
                                       {u"body"_s, number(fonts.bodySize)}})});
    root.append({u"header"_s, objectOf({{u"title"_s, flag(header.title)},
                                        {u"branch"_s, flag(header.branch)},
                                        {u"referenceDate"_s, flag(header.referenceDate)},
                                        {u"pageNumber"_s, flag(header.pageNumber)},
                                        {u"printedAt"_s, flag(header.printedAt)}})});
    JsonValue sort = JsonValue::array();
    for (const QString& field : sortFields)
        sort.append(text(field));
    root.append({u"sort"_s, std::move(sort)});
    root.append({u"group"_s, objectOf({{u"field"_s, text(group.field)},
                                       {u"caption"_s, columnsToJson(group.captionColumns)}})});
    root.append({u"columns"_s, columnsToJson(columns)});
    root.append({u"classColumns"_s, columnsToJson(classColumns)});
    // Empty groups must be left out rather than written with empty names, which fromJson() would
    // refuse.
    if (!classGroups.isEmpty())
        root.append({u"classGroups"_s, objectOf({{u"heading"_s, text(classGroups.heading)},
                                                 {u"code"_s, text(classGroups.code)},
                                                 {u"description"_s, text(classGroups.description)},
                                                 {u"quantity"_s, text(classGroups.quantity)},
                                                 {u"cycle"_s, text(classGroups.cycle)}})});
    if (!dataColumns.isEmpty()) {
        JsonValue legs = JsonValue::array();
        for (const QString& leg : dataColumns.legs)
            legs.append(text(leg));
        root.append({u"dataColumns"_s,
                     objectOf({{u"branch"_s, text(dataColumns.branch)},
                               {u"referenceDate"_s, text(dataColumns.referenceDate)},
                               {u"companyCode"_s, text(dataColumns.companyCode)},
                               {u"companyAbbreviation"_s, text(dataColumns.companyAbbreviation)},
                               {u"quantityPrefix"_s, text(dataColumns.quantityPrefix)},
                               {u"legs"_s, std::move(legs)}})});
    }
    // Absent options keep the text of the definitions written before they existed.
    if (csv != ReportCsvOptions())
        root.append({u"csv"_s, objectOf({{u"linhaPorServico"_s, flag(csv.linhaPorServico)},
                                         {u"planilha"_s, flag(csv.planilha)}})});
    // The members are moved into the sorted object, so `root` must not be used after this.
    JsonWriter out;
    out.indented(objectOf(std::move(root)));
    return out.take();
}
