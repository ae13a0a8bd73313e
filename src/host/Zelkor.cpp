#include "host/Zelkor.h"

namespace Zelkor {

namespace {
struct Environment
{
    QString filiProc;
    bool moduFili = false;
    QString webUrl;
    int webPort = 8089;
    bool webTls = false;
    QString webCa;
    QByteArray webToken;
    bool lembrarCriterios = false;
    QString arquivoConfiguracoes;
    QString historicoPasta;
    int historicoPlanos = 30;
    QString compararCom;
};

Environment& env()
{
    static Environment e;
    return e;
}
} // namespace

QString FiliProc()
{
    return env().filiProc;
}
bool ModuFili()
{
    return env().moduFili;
}
QString WebURL()
{
    return env().webUrl;
}
int WebPort()
{
    return env().webPort;
}
bool WebTLS()
{
    return env().webTls;
}
QString WebCA()
{
    return env().webCa;
}
QByteArray WebToken()
{
    return env().webToken;
}
bool LembrarCriterios()
{
    return env().lembrarCriterios;
}
QString ArquivoConfiguracoes()
{
    return env().arquivoConfiguracoes;
}
QString HistoricoPasta()
{
    return env().historicoPasta;
}
int HistoricoPlanos()
{
    return env().historicoPlanos;
}
QString CompararCom()
{
    return env().compararCom;
}

void setFiliProc(const QString& code)
{
    env().filiProc = code;
}
void setModuFili(bool fixed)
{
    env().moduFili = fixed;
}
void setWebURL(const QString& host)
{
    env().webUrl = host;
}
void setWebPort(int port)
{
    env().webPort = port;
}
void setWebTLS(bool on)
{
    env().webTls = on;
}
void setWebCA(const QString& file)
{
    env().webCa = file;
}
void setWebToken(const QByteArray& token)
{
    env().webToken = token;
}
void setLembrarCriterios(bool on)
{
    env().lembrarCriterios = on;
}
void setArquivoConfiguracoes(const QString& file)
{
    env().arquivoConfiguracoes = file;
}
void setHistoricoPasta(const QString& folder)
{
    env().historicoPasta = folder;
}
void setHistoricoPlanos(int count)
{
    env().historicoPlanos = count;
}
void setCompararCom(const QString& file)
{
    env().compararCom = file;
}

} // namespace Zelkor
