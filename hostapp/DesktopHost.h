#pragma once

// The desktop host: `kivhost [--Key=value ...]`. Reads the settings, installs the host's
// services (message boxes, the uncaught-failure handling, the busy cursor, help), starts the
// embedded application server when no server host is set, and runs the main window.
int desktopMain(int argc, char* argv[]);
