/*
 * Compares two JSON documents and stops at the first thing that differs, going inwards: column
 * names, then row keys and field values row by row, and last the row counts. The order of the
 * checks matters, because fields are looked up by column names already found equal, and the row
 * counts are reached when the rows both sides have agree. The helpers above the entry point cut
 * long texts and write out keys for the message. No state is kept between calls.
 */
#include "DatasetComparison.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// A value for a message; a long text is shown from a little before `from`.
QString shown(const QJsonValue& v, qsizetype from = 0)
{
    if (v.isNull() || v.isUndefined())
        return u"null"_s;
    if (v.isString()) {
        const QString text = v.toString();
        // The window starts up to 30 characters before the difference and holds 120: for `from`
        // 100 it covers characters 70 to 189, with dots on the left, and on the right too if the
        // text is longer than 190.
        const qsizetype start = std::max<qsizetype>(0, from - 30);
        QString part = text.mid(start, 120);
        // Cut first and escaped after, so that `from` still counts characters of the original
        // text.
        part.replace(u"\r\n"_s, u"\\r\\n"_s);
        return (start > 0 ? u"...\""_s : u"\""_s) + part +
               (start + 120 < text.size() ? u"\"..."_s : u"\""_s);
    }
    // A JSON document holds an array or an object, not a bare value, so the value is wrapped and
    // the brackets are taken off again: 12 becomes [12], then 12.
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

// Where two texts first differ, 0 for other values.
qsizetype firstDifferingChar(const QJsonValue& u, const QJsonValue& v)
{
    if (!u.isString() || !v.isString())
        return 0;
    const QString a = u.toString(), b = v.toString();
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    // When one text is the start of the other, this is the shorter length: 3 for "abc" and "abcd".
    return i;
}

// The work report's row key, the leg and day a row stands for.
const QStringList keyColumns{u"INDPERIODO"_s, u"CDCIA"_s, u"NRVOO"_s, u"CDTRECHO"_s};

// Serves both as the text compared and as the row's name in messages. A key value that is not a
// text reads as empty here.
QString keyOf(const QJsonObject& row)
{
    QStringList parts;
    for (const QString& c : keyColumns)
        parts << c + u' ' + row.value(c).toString();
    return parts.join(u", "_s);
}

} // namespace

QString DatasetComparison::firstDifference(const QByteArray& left, const QByteArray& right,
                                           const QString& leftName, const QString& rightName)
{
    QJsonParseError error;
    const QJsonObject a = QJsonDocument::fromJson(left, &error).object();
    if (error.error != QJsonParseError::NoError)
        return u"%1 is no JSON dataset: %2"_s.arg(leftName, error.errorString());
    const QJsonObject b = QJsonDocument::fromJson(right, &error).object();
    if (error.error != QJsonParseError::NoError)
        return u"%1 is no JSON dataset: %2"_s.arg(rightName, error.errorString());

    QStringList columns;
    const QJsonArray ac = a.value(u"columns").toArray(), bc = b.value(u"columns").toArray();
    // Runs to the longer list: past the end of the shorter one the name reads as empty, so a
    // surplus named column is reported against "none".
    for (qsizetype i = 0; i < std::max(ac.size(), bc.size()); ++i) {
        const QString an = ac.at(i).toObject().value(u"name").toString();
        const QString bn = bc.at(i).toObject().value(u"name").toString();
        if (an != bn)
            return u"column %1: %2 has %3, %4 has %5"_s.arg(i + 1).arg(
                leftName, an.isEmpty() ? u"none"_s : an, rightName, bn.isEmpty() ? u"none"_s : bn);
        columns << an;
    }
    const QJsonArray ar = a.value(u"rows").toArray(), br = b.value(u"rows").toArray();
    // The key columns first: a row of another leg or day is told as such.
    QStringList order = keyColumns;
    for (const QString& c : std::as_const(columns))
        if (!keyColumns.contains(c))
            order << c;
    for (qsizetype r = 0; r < std::min(ar.size(), br.size()); ++r) {
        const QJsonObject x = ar.at(r).toObject(), y = br.at(r).toObject();
        if (keyOf(x) != keyOf(y))
            return u"row %1: %2 has (%3), %4 has (%5)"_s.arg(r + 1).arg(leftName, keyOf(x),
                                                                        rightName, keyOf(y));
        // The key columns are compared again here, now by JSON type as well as value: the number 5
        // and the text "5" differ.
        for (const QString& c : std::as_const(order)) {
            const QJsonValue u = x.value(c), v = y.value(c);
            if (u != v) {
                const qsizetype at = firstDifferingChar(u, v);
                return u"row %1 (%2), field %3: %4 has %5, %6 has %7"_s.arg(r + 1).arg(
                    keyOf(x), c, leftName, shown(u, at), rightName, shown(v, at));
            }
        }
    }
    if (ar.size() != br.size()) {
        const bool leftLonger = ar.size() > br.size();
        // The rows both sides have are equal by now, so the first surplus row sits at the shorter
        // length: with 12 and 10 rows it is index 10, told as row 11.
        const qsizetype first = std::min(ar.size(), br.size());
        return u"%1 has %2 rows, %3 has %4; the first extra one is %5"_s.arg(leftName)
            .arg(ar.size())
            .arg(rightName)
            .arg(br.size())
            .arg(u"row %1 (%2)"_s.arg(first + 1).arg(
                keyOf((leftLonger ? ar : br).at(first).toObject())));
    }
    return QString();
}
