/*
 * Converts a report definition between JSON text and a ReportDefinition. On reading, text that is
 * not valid JSON throws at once, while mistakes in the content are gathered by DefinitionReader
 * and thrown together in one HostError at the end. Until that final check the half-read definition
 * may hold fallbacks in place of bad values, so it must not be returned earlier. Writing goes the
 * other way and uses the same key names, alignment names and format names, so a change to one
 * direction needs the same change in the other.
 */
#include "host/report/ReportDefinition.h"

#include "host/HostError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace {

// Collects every problem of one definition file, so the user sees them all at once.
class DefinitionReader
{
public:
    // The JSON bytes are held by reference and searched again whenever a problem is reported, so
    // they must outlive the reader. The file name is the reader's own copy.
    DefinitionReader(const QByteArray& json, QString fileName)
        : m_json(json), m_file(std::move(fileName))
    {
    }

    // Reports keys of `object` that are not in `known`, with the line where each first appears.
    void checkKeys(const QJsonObject& object, const QStringList& known, const QString& where)
    {
        // Without this check a misspelt key would pass unnoticed and its setting would quietly
        // keep the fallback.
        for (auto it = object.begin(); it != object.end(); ++it)
            if (!known.contains(it.key()))
                problem(lineOf(it.key()), u"campo desconhecido \"%1\"%2"_s.arg(it.key(), where));
    }

    void problem(int line, const QString& text)
    {
        // A line of 0 means the place is unknown, and the text then stands without a line prefix.
        // The number is filled in before the text, so a percent sign followed by a digit in the
        // user's own words is not taken for a place marker.
        m_problems << (line > 0 ? u"linha %1: %2"_s.arg(line).arg(text) : text);
    }

    int lineOf(const QString& key) const
    {
        // The parsed JSON values carry no positions, so the quoted key is looked up in the raw
        // bytes and the first match counts, whichever object it belongs to. With two line breaks
        // before the match the result is 3; with no match it is 0.
        const qsizetype at = m_json.indexOf('"' + key.toUtf8() + '"');
        return at < 0 ? 0 : int(m_json.left(at).count('\n')) + 1;
    }

    // A missing key is allowed and gives the fallback. A value of the wrong type is recorded and
    // also gives the fallback, so reading goes on and later problems are found too. A JSON null is
    // present, not missing, so it counts as a wrong type.
    QString text(const QJsonObject& o, const QString& key, const QString& fallback,
                 const QString& where)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return fallback;
        if (!v.isString())
            problem(lineOf(key), u"\"%1\"%2 deve ser um texto"_s.arg(key, where));
        return v.toString(fallback);
    }

    double number(const QJsonObject& o, const QString& key, double fallback, const QString& where)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return fallback;
        // A negative number is recorded but still returned as it stands; it is the check at the
        // end of fromJson() that keeps it from reaching a caller.
        if (!v.isDouble() || v.toDouble() < 0)
            problem(lineOf(key), u"\"%1\"%2 deve ser um número não negativo"_s.arg(key, where));
        return v.toDouble(fallback);
    }

    bool flag(const QJsonObject& o, const QString& key, bool fallback)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return fallback;
        if (!v.isBool())
            problem(lineOf(key), u"\"%1\" deve ser true ou false"_s.arg(key));
        return v.toBool(fallback);
    }

    QJsonObject object(const QJsonObject& o, const QString& key)
    {
        const QJsonValue v = o.value(key);
        if (!v.isUndefined() && !v.isObject())
            problem(lineOf(key), u"\"%1\" deve ser um objeto"_s.arg(key));
        // A missing or wrongly typed object comes back empty, so the reads made on it afterwards
        // find no keys and yield their fallbacks without further messages.
        return v.toObject();
    }

    QJsonArray array(const QJsonObject& o, const QString& key)
    {
        const QJsonValue v = o.value(key);
        if (!v.isUndefined() && !v.isArray())
            problem(lineOf(key), u"\"%1\" deve ser uma lista"_s.arg(key));
        return v.toArray();
    }

    // Reads one list of columns. `where` is the key of that list: it names the list in messages
    // and gives the line for problems that have no key of their own, such as a column without a
    // field.
    QList<ReportColumn> columns(const QJsonArray& list, const QString& where)
    {
        QList<ReportColumn> out;
        for (const QJsonValue& item : list) {
            if (!item.isObject()) {
                problem(lineOf(where), u"cada coluna de \"%1\" deve ser um objeto"_s.arg(where));
                // An entry that is no object has nothing to read, so it is skipped and the
                // remaining columns are still checked.
                continue;
            }
            const QJsonObject o = item.toObject();
            const QString in = u" (coluna de \"%1\")"_s.arg(where);
            checkKeys(
                o, {u"field"_s, u"caption"_s, u"width"_s, u"align"_s, u"format"_s, u"decimals"_s},
                in);
            ReportColumn c;
            c.field = text(o, u"field"_s, QString(), in);
            if (c.field.isEmpty())
                problem(lineOf(where), u"coluna sem \"field\" em \"%1\""_s.arg(where));
            // A column without a caption is headed by its field name.
            c.caption = text(o, u"caption"_s, c.field, in);
            c.width = number(o, u"width"_s, c.width, in);
            const QString align = text(o, u"align"_s, u"left"_s, in);
            if (align == u"left")
                c.alignment = Qt::AlignLeft;
            else if (align == u"center")
                c.alignment = Qt::AlignHCenter;
            else if (align == u"right")
                c.alignment = Qt::AlignRight;
            else
                problem(lineOf(u"align"_s), u"alinhamento desconhecido \"%1\""_s.arg(align));
            const QString format = text(o, u"format"_s, u"auto"_s, in);
            static const QStringList formats{u"auto"_s, u"text"_s, u"date"_s, u"time"_s,
                                             u"number"_s};
            // The position in the list becomes the enum value: "date" is at index 2 and gives
            // ReportFormat(2). The list must therefore keep the order of ReportFormat, as must the
            // one in columnsToJson().
            if (formats.contains(format))
                c.format = ReportFormat(formats.indexOf(format));
            else
                problem(lineOf(u"format"_s), u"formato desconhecido \"%1\""_s.arg(format));
            // -1 stands for decimals not given, and columnsToJson() then leaves the key out.
            c.decimals = int(o.value(u"decimals"_s).toInt(-1));
            out << c;
        }
        return out;
    }

    [[noreturn]] void fail() const
    {
        // Both strings go in with a single arg() call, so a place marker inside the file name is
        // not replaced by the problem list.
        throw HostError(
            u"Definição de relatório inválida em '%1':\n%2"_s.arg(m_file, m_problems.join(u'\n')));
    }
    bool failed() const { return !m_problems.isEmpty(); }

private:
    const QByteArray& m_json;
    QString m_file;
    QStringList m_problems;
};

QString alignmentName(Qt::Alignment a)
{
    // Only the horizontal flags are tested, so vertical ones do not matter. Anything neither right
    // nor centred is written as left, the same value the reader assumes when the key is absent.
    if (a & Qt::AlignRight)
        return u"right"_s;
    if (a & Qt::AlignHCenter)
        return u"center"_s;
    return u"left"_s;
}

QJsonArray columnsToJson(const QList<ReportColumn>& columns)
{
    // Indexed by the enum value, so the order must match ReportFormat and the list in
    // DefinitionReader::columns().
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

QStringList toStrings(const QJsonArray& list)
{
    QStringList out;
    for (const QJsonValue& v : list)
        out << v.toString();
    return out;
}

} // namespace

// The field names a class column may use. fromJson() compares the whole name without regard to
// case, so "cdserv" is accepted, and lists these names in its message when one does not match.
QStringList reportClassColumnPrefixes()
{
    return {u"CDSERV"_s, u"DSSERV"_s, u"QTPAXSERV"_s, u"IDCICLO"_s};
}

ReportDefinition ReportDefinition::fromJson(const QByteArray& json, const QString& fileName)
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
    // Valid JSON can still be a list at the top. Nothing more can be read from it, so this is the
    // one content problem thrown without waiting for others.
    if (!doc.isObject()) {
        r.problem(1, u"a definição deve ser um objeto JSON"_s);
        r.fail();
    }
    const QJsonObject root = doc.object();
    r.checkKeys(root,
                {u"title"_s, u"page"_s, u"fonts"_s, u"header"_s, u"sort"_s, u"group"_s,
                 u"columns"_s, u"classColumns"_s, u"csv"_s, u"dados"_s},
                QString());

    ReportDefinition d;
    d.title = r.text(root, u"title"_s, QString(), QString());
    d.dados = r.text(root, u"dados"_s, QString(), QString());

    const QJsonObject page = r.object(root, u"page"_s);
    r.checkKeys(page, {u"size"_s, u"orientation"_s, u"margins"_s}, u" em \"page\""_s);
    const QString size = r.text(page, u"size"_s, u"A4"_s, QString());
    bool sizeFound = false;
    // Tries each page size id until its key matches the given name, ignoring case, so "a4" finds
    // A4. toJson() writes the same key back.
    for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
        if (QPageSize::key(QPageSize::PageSizeId(id)).compare(size, Qt::CaseInsensitive) == 0) {
            d.pageSize = QPageSize::PageSizeId(id);
            sizeFound = true;
            break;
        }
    }
    if (!sizeFound)
        r.problem(r.lineOf(u"size"_s), u"tamanho de página desconhecido \"%1\""_s.arg(size));
    const QString orientation = r.text(page, u"orientation"_s, u"landscape"_s, QString());
    // Only portrait is assigned. For landscape the definition keeps its initial orientation, so
    // the default in ReportDefinition has to stay landscape for this to hold.
    if (orientation == u"portrait")
        d.orientation = QPageLayout::Portrait;
    else if (orientation != u"landscape")
        r.problem(r.lineOf(u"orientation"_s), u"orientação desconhecida \"%1\""_s.arg(orientation));
    const QJsonObject margins = r.object(page, u"margins"_s);
    r.checkKeys(margins, {u"left"_s, u"top"_s, u"right"_s, u"bottom"_s}, u" em \"margins\""_s);
    // Margins are in millimetres; ReportLayout turns them into points. Each side falls back on its
    // own, so a definition giving only "left" keeps the defaults of the other three.
    d.margins = QMarginsF(r.number(margins, u"left"_s, d.margins.left(), QString()),
                          r.number(margins, u"top"_s, d.margins.top(), QString()),
                          r.number(margins, u"right"_s, d.margins.right(), QString()),
                          r.number(margins, u"bottom"_s, d.margins.bottom(), QString()));

    const QJsonObject fonts = r.object(root, u"fonts"_s);
    r.checkKeys(fonts, {u"family"_s, u"title"_s, u"header"_s, u"body"_s}, u" em \"fonts\""_s);
    d.fonts.family = r.text(fonts, u"family"_s, d.fonts.family, QString());
    d.fonts.titleSize = r.number(fonts, u"title"_s, d.fonts.titleSize, QString());
    d.fonts.headerSize = r.number(fonts, u"header"_s, d.fonts.headerSize, QString());
    d.fonts.bodySize = r.number(fonts, u"body"_s, d.fonts.bodySize, QString());

    const QJsonObject header = r.object(root, u"header"_s);
    r.checkKeys(header,
                {u"title"_s, u"branch"_s, u"referenceDate"_s, u"pageNumber"_s, u"printedAt"_s},
                u" em \"header\""_s);
    // Header parts are shown unless switched off, whereas the csv options further down are off
    // unless switched on.
    d.header.title = r.flag(header, u"title"_s, true);
    d.header.branch = r.flag(header, u"branch"_s, true);
    d.header.referenceDate = r.flag(header, u"referenceDate"_s, true);
    d.header.pageNumber = r.flag(header, u"pageNumber"_s, true);
    d.header.printedAt = r.flag(header, u"printedAt"_s, true);

    d.sortFields = toStrings(r.array(root, u"sort"_s));
    const QJsonObject group = r.object(root, u"group"_s);
    r.checkKeys(group, {u"field"_s, u"caption"_s}, u" em \"group\""_s);
    // An empty field means the report is not grouped; the layout then starts no groups.
    d.group.field = r.text(group, u"field"_s, QString(), QString());
    d.group.captionColumns = r.columns(r.array(group, u"caption"_s), u"caption"_s);
    d.columns = r.columns(r.array(root, u"columns"_s), u"columns"_s);
    d.classColumns = r.columns(r.array(root, u"classColumns"_s), u"classColumns"_s);
    const QStringList prefixes = reportClassColumnPrefixes();
    for (const ReportColumn& c : std::as_const(d.classColumns))
        if (!prefixes.contains(c.field, Qt::CaseInsensitive))
            r.problem(r.lineOf(c.field), u"coluna de classe desconhecida \"%1\" (use %2)"_s.arg(
                                             c.field, prefixes.join(u", ")));

    const QJsonObject csv = r.object(root, u"csv"_s);
    r.checkKeys(csv, {u"linhaPorServico"_s, u"planilha"_s}, u" em \"csv\""_s);
    d.csv.linhaPorServico = r.flag(csv, u"linhaPorServico"_s, false);
    d.csv.planilha = r.flag(csv, u"planilha"_s, false);

    // The single exit for the problems gathered above. Any new check has to come before it, or its
    // message would be lost.
    if (r.failed())
        r.fail();
    return d;
}

// Writes defaults out in full, apart from the few keys left out on purpose, and fromJson() reads
// the result back. QJsonObject keeps its keys sorted, so the order of the inserts does not affect
// the text.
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
    // Absent options keep the text of the definitions written before they existed.
    if (csv != ReportCsvOptions())
        root.insert(u"csv"_s, QJsonObject{{u"linhaPorServico"_s, csv.linhaPorServico},
                                          {u"planilha"_s, csv.planilha}});
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}
