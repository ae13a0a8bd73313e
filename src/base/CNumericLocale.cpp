#include "base/CNumericLocale.h"

CNumericLocale::CNumericLocale()
{
    // The thread's locale as it stands (the process's, unless the thread set its own), with
    // LC_NUMERIC replaced: its texts, character classes and times stay the user's.
    const locale_t current = uselocale(locale_t(0));
    if (const locale_t base = duplocale(current)) {
        m_numeric = newlocale(LC_NUMERIC_MASK, "C", base);
        if (!m_numeric)
            freelocale(base); // newlocale frees its base only when it succeeds
    }
    // The "C" locale always exists; without memory for a copy there is nothing better to do
    // than to go on in the locale the thread has.
    if (m_numeric)
        m_previous = uselocale(m_numeric);
}

CNumericLocale::~CNumericLocale()
{
    if (!m_numeric)
        return;
    uselocale(m_previous);
    freelocale(m_numeric);
}
