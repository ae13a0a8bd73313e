#pragma once

#include <QIcon>

// The application's icon for its windows: the desktop theme's "kivhost" (installed with the
// package, every size), else the picture built into the program, so that a checkout or a
// theme without it still shows one.
QIcon hostIcon();
