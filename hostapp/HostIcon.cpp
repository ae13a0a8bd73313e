#include "hostapp/HostIcon.h"

#include <QString>

// The resource lives in a static library: it is registered by name before its first use.
static void initHostResources()
{
    Q_INIT_RESOURCE(hostapp);
}

QIcon hostIcon()
{
    initHostResources();
    return QIcon::fromTheme(QStringLiteral("kivhost"),
                            QIcon(QStringLiteral(":/kivhost/kivhost.png")));
}
