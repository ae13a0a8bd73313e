#include "TestLocale.h"

#include <QtGlobal>

#include <clocale>
#include <locale.h>

QString testLocale()
{
    const QString named = qEnvironmentVariable("KIV_TEST_LOCALE");
    return named.isEmpty() ? QStringLiteral("C.UTF-8") : named;
}

void requireLocale(const QString& name)
{
    const QByteArray wanted = name.toLocal8Bit();
    locale_t probe = newlocale(LC_ALL_MASK, wanted.constData(), locale_t(nullptr));
    if (probe == locale_t(nullptr))
        qFatal("the locale %s is not installed on this machine (scripts/setup generates it)",
               wanted.constData());
    freelocale(probe);
}
