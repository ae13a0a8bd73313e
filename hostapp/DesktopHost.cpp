#include "hostapp/DesktopHost.h"

#include "hostapp/HostCommandLine.h"
#include "hostapp/HostIcon.h"
#include "hostapp/HostMainWindow.h"
#include "hostapp/HostSettings.h"
#include "hostapp/ModuleLoader.h"
#include "hostapp/QtTranslations.h"

#include "appserver/EmbeddedAppServer.h"
#include "base/HostError.h"
#include "host/MessageService.h"
#include "host/UncaughtFailure.h"
#include "widgets/BusyCursor.h"
#include "widgets/HelpService.h"
#include "widgets/QtMessageBoxService.h"
#include "widgets/UserStateFile.h"
#include "widgets/WindowPlacement.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {
void print(std::FILE* to, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), to);
}

// The requests that need no window, answered before Qt opens the window system: with no
// display, and no platform plugin, they still work.
std::optional<int> answerWithoutWindow(const HostCommandLine& line)
{
    if (line.help) {
        print(stdout, HostCommandLine::usage());
        return 0;
    }
    if (line.version) {
        print(stdout, u"kivhost " KIV_VERSION "\n"_s);
        return 0;
    }
    if (line.showSettings) {
        const QString user = HostSettings::defaultFile(), system = HostSettings::systemFile();
        QString error;
        const std::optional<HostSettings> settings =
            HostSettings::load(user, system, line.overrides, &error);
        if (!settings) {
            print(stderr, u"kivhost: %1\n"_s.arg(error));
            return 2;
        }
        print(stdout, u"# usuário: %1\n# sistema: %2\n%3"_s.arg(QDir::toNativeSeparators(user),
                                                                QDir::toNativeSeparators(system),
                                                                settings->report()));
        return 0;
    }
    return std::nullopt;
}

// Whether the window system Qt would open is there. Qt aborts (status 134, "Reinstalling the
// application may fix this problem") when its X11 or Wayland platform finds no display; a
// planner on a server, in a container or over SSH is told in one line what to use instead.
// Another platform asked for (offscreen, vnc, eglfs) is Qt's to open.
bool displayReachable(int argc, char* argv[])
{
    QString platforms = QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM"));
    bool displayArgument = false;
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray option = QByteArray(argv[i]).replace("--", "-");
        if (option == "-platform")
            platforms = QString::fromLocal8Bit(argv[i + 1]);
        else if (option == "-display")
            displayArgument = true;
    }
    const bool x11 = displayArgument || !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (platforms.trimmed().isEmpty())
        return x11 || wayland;
    for (const QString& entry : platforms.split(u';', Qt::SkipEmptyParts)) {
        const QString name = entry.section(u':', 0, 0).trimmed();
        if (name == u"xcb"_s ? x11 : name.startsWith(u"wayland"_s) ? wayland : true)
            return true;
    }
    return false;
}
} // namespace

std::optional<HostSettings> prepareDesktop(const QString& userFile, const QString& systemFile,
                                           const QList<std::pair<QString, QString>>& overrides,
                                           ModuleLoader& module)
{
    const auto fail = [](const QString& reason) {
        print(stderr, u"kivhost: %1\n"_s.arg(reason));
        MessageService::current().showError(u"O Kiv não pôde ser iniciado.\n\n%1"_s.arg(reason));
        return std::nullopt;
    };
    QString error;
    std::optional<HostSettings> settings =
        HostSettings::load(userFile, systemFile, overrides, &error);
    if (!settings)
        return fail(error);
    module.setSearchDirectories(ModuleLoader::defaultSearchDirectories(settings->moduleDirectory));
    try {
        module.load();
    } catch (const HostError& e) {
        return fail(e.message());
    }
    settings->applyTo(module);
    return settings;
}

int desktopMain(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QString error;
    const std::optional<HostCommandLine> line = HostCommandLine::parse(arguments, &error);
    if (!line) {
        print(stderr, u"kivhost: %1\n%2"_s.arg(error, HostCommandLine::usageHint()));
        return 2;
    }
    if (const std::optional<int> status = answerWithoutWindow(*line))
        return *status;
    if (!displayReachable(argc, argv)) {
        print(stderr, u"kivhost: sem tela (nem DISPLAY nem WAYLAND_DISPLAY): o programa de mesa "
                      u"precisa de uma; para um plano sem janela use \"kivhost batch\" (kivhost "
                      u"batch --ajuda).\n"_s);
        return 1;
    }

    QApplication app(argc, argv);
    setUpDesktopApplication();

    // The host's services: message boxes, the default failure handling (a box for an
    // ordinary failure, nothing for a silent stop or a failure already shown), the real
    // mouse cursor, help pages in a help window.
    MessageService::install(std::make_shared<QtMessageBoxService>());
    setUncaughtFailureHandler(nullptr);
    BusyCursor::install(BusyCursor::overrideCursorApplier());
    HelpService::install(nullptr);

    // Loaded here, before the window, so that a missing module stops the start with a
    // message rather than at the first menu entry; it stays loaded for the window's loader.
    ModuleLoader module;
    const std::optional<HostSettings> settings = prepareDesktop(
        HostSettings::defaultFile(), HostSettings::systemFile(), line->overrides, module);
    if (!settings)
        return 2;
    settings->apply();
    // The windows' sizes and the last folders are kept beside the settings the user has.
    UserStateFile::setPath(settings->userFile);

    HostMainWindow window(settings->moduleDirectory);
    window.show();

    const bool embedded = settings->usesEmbeddedServer() && startDesktopServer(*settings);
    const int status = app.exec();
    if (embedded)
        stopEmbeddedAppServer();
    return status;
}

void setUpDesktopApplication()
{
    QApplication::setApplicationDisplayName(programName);
    QApplication::setWindowIcon(hostIcon());
    QtTranslations::install();
    WindowPlacement::installForApplication();
}

bool startDesktopServer(const HostSettings& settings)
{
    bool started = false;
    guarded([&] {
        // As the batch and kiv33000-server take it: another program's file, or an empty one,
        // is refused before anything is written to it; only a missing demo is made.
        startEmbeddedAppServer(settings.serverDatabase, EmbeddedDatabase::Existing);
        started = true;
    });
    return started;
}
