#include "import/SsimDays.h"

QString SsimDays::periodicity(const QString& daysOfOperation)
{
    QString out(7, u'0');
    for (qsizetype i = 0; i < daysOfOperation.size() && i < 7; ++i) {
        if (daysOfOperation.at(i) == QChar(char16_t(u'1' + i)))
            out[(i + 1) % 7] = u'1'; // Monday (1) is our second day, Sunday (7) our first
    }
    return out;
}
