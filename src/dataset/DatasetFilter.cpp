/*
 * Parses a small filter language, field = 'literal' terms joined by "and", and tests records
 * against it. Parsing yields field names only; resolve must turn them into column numbers before
 * matches can compare values. Terms are all required, and text outside this grammar is refused
 * with an error quoting the whole filter.
 */
#include "dataset/DatasetFilter.h"

#include "base/HostError.h"
#include "dataset/FieldValue.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A small cursor over the filter text.
class Scanner
{
public:
    explicit Scanner(const QString& text) : m_text(text) {}

    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }
    bool atEnd() const { return m_pos >= m_text.size(); }
    bool take(QChar c)
    {
        if (atEnd() || m_text.at(m_pos) != c)
            return false;
        ++m_pos;
        return true;
    }
    bool identifier(QString* out)
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() &&
               (m_text.at(m_pos).isLetterOrNumber() || m_text.at(m_pos) == QLatin1Char('_')))
            ++m_pos;
        // A name may contain digits but not start with one.
        if (m_pos == start || m_text.at(start).isDigit())
            return false;
        *out = m_text.mid(start, m_pos - start);
        return true;
    }
    // Reads 'd''água' as d'água: a quote followed by another is text, a lone one ends the literal.
    bool quoted(QString* out)
    {
        const QChar quote = QLatin1Char('\'');
        if (!take(quote))
            return false;
        QString literal;
        while (!atEnd()) {
            const QChar c = m_text.at(m_pos++);
            if (c != quote) {
                literal.append(c);
            } else if (take(quote)) {
                literal.append(quote); // a doubled quote stands for one quote
            } else {
                *out = literal;
                return true;
            }
        }
        return false; // unterminated literal
    }

private:
    // Held by reference, so the text must outlive the scanner.
    const QString& m_text;
    qsizetype m_pos = 0;
};

} // namespace

DatasetFilter DatasetFilter::parse(const QString& text)
{
    DatasetFilter filter;
    Scanner s(text);
    s.skipBlanks();
    // Blank text gives a filter without terms, which matches every record.
    if (s.atEnd())
        return filter;
    const auto refuse = [&text]() { return HostError(u"Filtro não suportado: '%1'."_s.arg(text)); };
    for (;;) {
        Term term;
        s.skipBlanks();
        if (!s.identifier(&term.field))
            throw refuse();
        s.skipBlanks();
        if (!s.take(QLatin1Char('=')))
            throw refuse();
        s.skipBlanks();
        if (!s.quoted(&term.literal))
            throw refuse();
        filter.m_terms.append(term);
        s.skipBlanks();
        if (s.atEnd())
            break;
        QString keyword;
        // After "and" the loop expects a full term again, so a trailing "and" is refused.
        if (!s.identifier(&keyword) || keyword.compare(u"and"_s, Qt::CaseInsensitive) != 0)
            throw refuse();
    }
    return filter;
}

void DatasetFilter::resolve(const std::function<int(const QString&)>& indexOf)
{
    for (Term& term : m_terms)
        term.column = indexOf(term.field);
}

bool DatasetFilter::matches(const QVariantList& values) const
{
    for (const Term& term : m_terms) {
        // A column outside the record rejects it instead of reading past the values.
        if (term.column < 0 || term.column >= values.size())
            return false;
        // Values are compared as text, and letter case counts.
        if (FieldValue::toText(values.at(term.column)) != term.literal)
            return false;
    }
    return true;
}
