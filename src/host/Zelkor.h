#pragma once

#include <QByteArray>
#include <QString>

// The host environment: the user's current branch, whether it may be changed, and the
// connection to the application server. Set by the host application from its settings
// before it opens a screen; the modules read it.
namespace Zelkor {

// How the host reaches the application server.
struct WebConnection
{
    QString url;      // WebURL: the server's host; empty means the embedded server
    int port = 8089;  // WebPort: kiv33000-server's own default port
    bool tls = false; // WebTLS: HTTPS to the server
    QString ca;       // WebCA: the certificate authority trusted over TLS; empty: the system's
    // The shared secret the server asks for (Authorization: Bearer); empty: none.
    QByteArray token;
};

struct Environment
{
    QString filiProc;      // the host's current branch code
    bool moduFili = false; // true when the user may not change the branch
    WebConnection web;
};

// The one environment of the process (kiv_host is a shared library, so the host and its
// modules see the same one).
Environment& environment();

QString FiliProc();
bool ModuFili();
QString WebURL();
int WebPort();

} // namespace Zelkor
