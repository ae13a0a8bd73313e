#include "host/Zelkor.h"

namespace Zelkor {

Environment& environment()
{
    static Environment e;
    return e;
}

QString FiliProc()
{
    return environment().filiProc;
}
bool ModuFili()
{
    return environment().moduFili;
}
QString WebURL()
{
    return environment().web.url;
}
int WebPort()
{
    return environment().web.port;
}

} // namespace Zelkor
