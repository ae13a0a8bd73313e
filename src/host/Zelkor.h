#pragma once

#include <QString>

// The host environment: the user's current branch, whether it may be changed, and the
// application server's address. Filled by the host application from its settings.
namespace Zelkor {

QString FiliProc(); // the host's current branch code
bool ModuFili();    // true when the user may not change the branch
QString WebURL();   // application server host; empty means the embedded server
int WebPort();

void setFiliProc(const QString& code);
void setModuFili(bool fixed);
void setWebURL(const QString& host);
void setWebPort(int port);

} // namespace Zelkor
