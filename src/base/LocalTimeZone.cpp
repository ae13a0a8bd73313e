#include "base/LocalTimeZone.h"

#include <QByteArray>
#include <QtGlobal>

void pinLocalTimeZone()
{
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
}
