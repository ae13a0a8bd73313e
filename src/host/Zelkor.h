#pragma once

#include <QByteArray>
#include <QString>

// The host environment: the user's current branch, whether it may be changed, and the
// application server's address. Filled by the host application from its settings.
namespace Zelkor {

QString FiliProc(); // the host's current branch code
bool ModuFili();    // true when the user may not change the branch
QString WebURL();   // application server host; empty means the embedded server
int WebPort();
bool WebTLS();   // HTTPS to the application server
QString WebCA(); // the certificate authority trusted over TLS; empty: the system's
// The shared secret the application server asks for (Authorization: Bearer); empty: none.
QByteArray WebToken();
// The plan history: the folder of its file (empty: the user's data folder), how many plans it
// keeps per branch and reference date, and a plan file (kivhost batch --dados) that the
// changes report compares with instead of the history (empty: the history).
QString HistoricoPasta();
int HistoricoPlanos();
QString CompararCom();
// Whether the plan screen opens with the criteria the user last generated with, and the
// user's settings file, where the screen keeps them.
bool LembrarCriterios();
QString ArquivoConfiguracoes();

void setFiliProc(const QString& code);
void setModuFili(bool fixed);
void setWebURL(const QString& host);
void setWebPort(int port);
void setWebTLS(bool on);
void setWebCA(const QString& file);
void setWebToken(const QByteArray& token);
void setLembrarCriterios(bool on);
void setArquivoConfiguracoes(const QString& file);
void setHistoricoPasta(const QString& folder);
void setHistoricoPlanos(int count);
void setCompararCom(const QString& file);

} // namespace Zelkor
