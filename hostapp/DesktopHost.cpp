#include "hostapp/DesktopHost.h"

#include "hostapp/HostMainWindow.h"
#include "hostapp/HostSettings.h"
#include "hostapp/QtTranslations.h"

#include "appserver/EmbeddedAppServer.h"
#include "host/MessageService.h"
#include "host/UncaughtFailure.h"
#include "host/widgets/BusyCursor.h"
#include "host/widgets/HelpService.h"
#include "host/widgets/QtMessageBoxService.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace {
QString usage()
{
    return u"Uso: kivhost [--Chave=valor ...]\n"
           u"       kivhost batch --ajuda\n\n"
           u"Chaves (também no arquivo %1):\n"
           u"  --FiliProc       filial corrente do usuário\n"
           u"  --ModuFili       S: o usuário não pode trocar de filial\n"
           u"  --WebURL         servidor de aplicação (vazio: embutido neste processo)\n"
           u"  --WebPort        porta do servidor de aplicação\n"
           u"  --BancoServidor  banco do servidor embutido (vazio: banco de demonstração)\n"
           u"  --BancoLocal     banco local com a tabela FILIAL (vazio: o padrão)\n"
           u"  --Relatorios     diretório das definições de relatório\n"
           u"  --Modulos        diretório dos módulos\n"_s.arg(HostSettings::defaultFile());
}
} // namespace

int desktopMain(int argc, char* argv[])
{
    // The usage needs no display: answered before the window system is opened.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "--ajuda") == 0) {
            std::fputs(usage().toLocal8Bit().constData(), stdout);
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(u"Kiv"_s);
    QtTranslations::install();

    // Qt's own options (-platform, -style...) are gone from the arguments by now.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    QString error;
    const std::optional<HostSettings> settings =
        HostSettings::load(HostSettings::defaultFile(), arguments, &error);
    if (!settings) {
        std::fprintf(stderr, "kivhost: %s\n\n%s", error.toLocal8Bit().constData(),
                     usage().toLocal8Bit().constData());
        return 2;
    }
    settings->apply();

    // The host's services: message boxes, the default failure handling (a box for an
    // ordinary failure, nothing for a silent stop or a failure already shown), the real
    // mouse cursor, help pages in a help window.
    MessageService::install(std::make_shared<QtMessageBoxService>());
    setUncaughtFailureHandler(nullptr);
    BusyCursor::install(BusyCursor::overrideCursorApplier());
    HelpService::install(nullptr);

    HostMainWindow window(settings->moduleDirectory);
    window.show();

    bool embedded = false;
    if (settings->usesEmbeddedServer()) {
        guarded([&] {
            startEmbeddedAppServer(settings->serverDatabase);
            embedded = true;
        });
    }
    const int status = app.exec();
    if (embedded)
        stopEmbeddedAppServer();
    return status;
}
