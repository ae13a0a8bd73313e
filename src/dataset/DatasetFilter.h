#pragma once

#include "base/DataPacket.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>

// A client dataset's filter expression: terms "FIELD = 'literal'" joined by "and" (keyword
// in any letter case, any spacing, terms in any order). A quote inside a literal is written
// twice. Any other text is refused when it is set, so a bad filter never lets every record
// through unnoticed.
class DatasetFilter
{
public:
    struct Term
    {
        QString field;
        QString literal;
        int column = -1; // resolved against the dataset's fields
    };

    // Parses `text`; an empty (or blank) text is the filter that passes every record.
    // Fails with HostError "Filtro não suportado: '<text>'." for any other form.
    static DatasetFilter parse(const QString& text);

    bool isEmpty() const { return m_terms.isEmpty(); }
    const QList<Term>& terms() const { return m_terms; }

    // Binds the field names to columns; `indexOf` fails (HostError) for a missing field.
    void resolve(const std::function<int(const QString&)>& indexOf);
    // Exact text comparison of each term's field with its literal.
    bool matches(const QVariantList& values) const;

private:
    QList<Term> m_terms;
};
