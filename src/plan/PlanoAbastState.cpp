#include "plan/PlanoAbastState.h"

bool boCancela = false;
double dtData = 0;
QString stFilial;
