#include "import/XlsxWorkbook.h"

#include <QDateTime>
#include <QHash>
#include <QXmlStreamReader>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// The part a relationship's target names, from the folder of the part that holds it.
QString resolved(const QString& base, const QString& target)
{
    if (target.startsWith(u'/'))
        return target.mid(1);
    QStringList parts = base.split(u'/', Qt::SkipEmptyParts);
    for (const QString& step : target.split(u'/', Qt::SkipEmptyParts)) {
        if (step == u"..") {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (step != u".") {
            parts << step;
        }
    }
    return parts.join(u'/');
}

// A workbook's parts never carry a document type: one that does is refused rather than have
// its entities expanded.
bool failed(const QXmlStreamReader& xml, const QString& part, QString* fault)
{
    if (xml.hasError()) {
        *fault = u"a parte %1 da planilha está danificada (linha %2: %3)"_s.arg(part)
                     .arg(xml.lineNumber())
                     .arg(xml.errorString());
        return true;
    }
    return false;
}

} // namespace

bool XlsxWorkbook::read(const XlsxArchive& archive, QString* fault)
{
    return readWorkbook(archive, fault) && readStyles(archive, fault) &&
           readSharedStrings(archive, fault);
}

bool XlsxWorkbook::readWorkbook(const XlsxArchive& archive, QString* fault)
{
    const QString workbookPart = u"xl/workbook.xml"_s;
    const QString relsPart = u"xl/_rels/workbook.xml.rels"_s;
    QByteArray bytes;
    if (!archive.readPart(relsPart, &bytes, fault, maxPartBytes))
        return false;
    QHash<QString, QString> targets;
    QXmlStreamReader rels(bytes);
    while (!rels.atEnd()) {
        rels.readNext();
        if (rels.tokenType() == QXmlStreamReader::DTD)
            rels.raiseError(u"tipo de documento inesperado"_s);
        if (!rels.isStartElement() || rels.name() != u"Relationship")
            continue;
        const QXmlStreamAttributes a = rels.attributes();
        const QString target = resolved(u"xl"_s, a.value(QLatin1String("Target")).toString());
        const QStringView type = a.value(QLatin1String("Type"));
        targets.insert(a.value(QLatin1String("Id")).toString(), target);
        if (type.endsWith(u"/styles"))
            m_stylesPart = target;
        else if (type.endsWith(u"/sharedStrings"))
            m_sharedStringsPart = target;
    }
    if (failed(rels, relsPart, fault))
        return false;

    if (!archive.readPart(workbookPart, &bytes, fault, maxPartBytes))
        return false;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.tokenType() == QXmlStreamReader::DTD)
            xml.raiseError(u"tipo de documento inesperado"_s);
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"workbookPr") {
            const QStringView flag = xml.attributes().value(QLatin1String("date1904"));
            m_date1904 = flag == u"1" || flag == u"true";
        } else if (xml.name() == u"sheet") {
            const QXmlStreamAttributes a = xml.attributes();
            QString id;
            for (const QXmlStreamAttribute& attribute : a) {
                if (attribute.name() == u"id") // r:id, whatever prefix the namespace has
                    id = attribute.value().toString();
            }
            m_sheetNames << a.value(QLatin1String("name")).toString();
            m_sheetParts << targets.value(id);
        }
    }
    if (failed(xml, workbookPart, fault))
        return false;
    if (m_sheetNames.isEmpty()) {
        *fault = u"a pasta de trabalho não tem planilhas"_s;
        return false;
    }
    return true;
}

QString XlsxWorkbook::sheetPart(const QString& name) const
{
    if (name.isEmpty())
        return m_sheetParts.value(0);
    const qsizetype i = m_sheetNames.indexOf(name);
    return i < 0 ? QString() : m_sheetParts.at(i);
}

XlsxWorkbook::Kind XlsxWorkbook::formatKind(int id, const QString& code)
{
    if ((id >= 14 && id <= 17))
        return Kind::Date;
    if (id == 22)
        return Kind::DateTime;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return Kind::Time;
    if (id < 164 || code.isEmpty())
        return Kind::Number;
    // The codes outside quotes, brackets ([Red], [$-416]; [h], [mm] count as hours and
    // minutes) and escapes, in order: "m" is minutes right after an hour or before seconds,
    // and a month anywhere else.
    QString codes;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i).toLower();
        if (c == u'"') {
            i = code.indexOf(u'"', i + 1);
            if (i < 0)
                break;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i);
            const QString inside = code.mid(i + 1, end - i - 1).toLower();
            if (!inside.isEmpty() && (inside.at(0) == u'h' || inside.at(0) == u's'))
                codes += inside.at(0);
            else if (!inside.isEmpty() && inside.at(0) == u'm')
                codes += u'n'; // elapsed minutes
            if (end < 0)
                break;
            i = end;
        } else if (c == u'd' || c == u'y' || c == u'h' || c == u's' || c == u'm') {
            if (!codes.endsWith(c))
                codes += c;
        }
    }
    bool date = false, time = false;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const QChar c = codes.at(i);
        if (c == u'd' || c == u'y')
            date = true;
        else if (c == u'h' || c == u's' || c == u'n')
            time = true;
        else if (c == u'm')
            (i > 0 && codes.at(i - 1) == u'h') || (i + 1 < codes.size() && codes.at(i + 1) == u's')
                ? time = true
                : date = true;
    }
    if (date && time)
        return Kind::DateTime;
    if (time)
        return Kind::Time;
    return date ? Kind::Date : Kind::Number;
}

bool XlsxWorkbook::readStyles(const XlsxArchive& archive, QString* fault)
{
    const QString part = m_stylesPart.isEmpty() ? u"xl/styles.xml"_s : m_stylesPart;
    if (!archive.contains(part))
        return true; // no styles: every number is a number
    QByteArray bytes;
    if (!archive.readPart(part, &bytes, fault, maxPartBytes))
        return false;
    QHash<int, QString> custom;
    QXmlStreamReader xml(bytes);
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.tokenType() == QXmlStreamReader::DTD)
            xml.raiseError(u"tipo de documento inesperado"_s);
        if (xml.isEndElement() && xml.name() == u"cellXfs")
            inCellXfs = false;
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"numFmt") {
            custom.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                          xml.attributes().value(QLatin1String("formatCode")).toString());
        } else if (xml.name() == u"cellXfs") {
            inCellXfs = true;
        } else if (inCellXfs && xml.name() == u"xf") {
            const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
            m_styleKinds << formatKind(id, custom.value(id));
        }
    }
    return !failed(xml, part, fault);
}

bool XlsxWorkbook::readSharedStrings(const XlsxArchive& archive, QString* fault)
{
    const QString part =
        m_sharedStringsPart.isEmpty() ? u"xl/sharedStrings.xml"_s : m_sharedStringsPart;
    if (!archive.contains(part))
        return true;
    QByteArray bytes;
    if (!archive.readPart(part, &bytes, fault, maxPartBytes))
        return false;
    QXmlStreamReader xml(bytes);
    QString current;
    int phonetic = 0; // inside <rPh>: a reading aid, not the cell's text
    bool inText = false;
    while (!xml.atEnd()) {
        xml.readNext();
        switch (xml.tokenType()) {
        case QXmlStreamReader::DTD:
            xml.raiseError(u"tipo de documento inesperado"_s);
            break;
        case QXmlStreamReader::StartElement:
            if (xml.name() == u"si")
                current.clear();
            else if (xml.name() == u"rPh")
                ++phonetic;
            else if (xml.name() == u"t")
                inText = phonetic == 0;
            break;
        case QXmlStreamReader::EndElement:
            if (xml.name() == u"si")
                m_sharedStrings << current;
            else if (xml.name() == u"rPh")
                --phonetic;
            else if (xml.name() == u"t")
                inText = false;
            break;
        case QXmlStreamReader::Characters:
            if (inText)
                current += xml.text();
            break;
        default:
            break;
        }
    }
    return !failed(xml, part, fault);
}

XlsxWorkbook::Kind XlsxWorkbook::styleKind(int style) const
{
    return style >= 0 && style < m_styleKinds.size() ? m_styleKinds.at(style) : Kind::Number;
}

QVariant XlsxWorkbook::value(double number, Kind kind) const
{
    // 9999-12-31 is the last day a workbook holds.
    if (kind == Kind::Number || !std::isfinite(number) || number < 0 || number >= 2958466)
        return number;
    qint64 ms = qint64(std::llround(number * 86400000.0));
    qint64 days = ms / 86400000;
    ms %= 86400000;
    if (kind == Kind::Time)
        return QTime::fromMSecsSinceStartOfDay(int(ms));
    QDate date;
    if (m_date1904) {
        date = QDate(1904, 1, 1).addDays(days);
    } else {
        // The 1900 system counts a 29 February 1900 that never was (day 60): days before it
        // are one later than a plain count from 30 December 1899.
        if (days == 60)
            return number;
        date = QDate(1899, 12, days < 60 ? 31 : 30).addDays(days);
    }
    if (kind == Kind::Date)
        return date;
    // In UTC, so that no clock change of the local time zone moves or drops the time.
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
}
