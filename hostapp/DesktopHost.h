#pragma once

#include "hostapp/HostSettings.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>

class ModuleLoader;

// The desktop host: `kivhost [--Key=value ...]`. Answers --ajuda, --versao and
// --configuracoes without a display; otherwise reads the settings, installs the host's
// services (message boxes, the uncaught-failure handling, the busy cursor, help), starts the
// embedded application server when no server host is set, and runs the main window.
int desktopMain(int argc, char* argv[]);

// The start-up checks of the desktop host: reads the settings (the user's file over the
// system-wide one, under `overrides`) and loads `module` from the directories they name. A
// failure is told on standard error and in a message box (the current MessageService), so
// a planner who started the program from a menu sees it too; it then gives nothing.
std::optional<HostSettings> prepareDesktop(const QString& userFile, const QString& systemFile,
                                           const QList<std::pair<QString, QString>>& overrides,
                                           ModuleLoader& module);

// The program's name as every window's title shows it once: the window system adds it to the
// titles ("Comissaria — Kiv", "Salvar relatório — Kiv"), and the message boxes bear it alone.
inline const QString programName = QStringLiteral("Kiv");

// What the desktop's application gets before its first window: the program's name, its icon,
// Qt's dialogs in the user's language, and every window and dialog kept inside the screen's
// free area (WindowPlacement).
void setUpDesktopApplication();

// Starts the embedded application server on the settings' database (BancoServidor, else the
// user's demo, made when missing). A database that is not ours is refused, told in a message
// box (the current MessageService), and nothing is started; true when the server runs.
bool startDesktopServer(const HostSettings& settings);
