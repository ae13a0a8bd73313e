#pragma once

#include <QString>

// Module state of the generation run, one copy for the loaded module, kept across screens.
//
// boCancela: set by "Cancelar" and by any failure while a run talks to the server and
// writes the plan; cleared when the next run records its request.
extern bool boCancela;
// Reference date (a day count since 30 December 1899) and branch code of the latest run
// that recorded its request; a run whose criteria fail leaves them alone.
extern double dtData;
extern QString stFilial;
