#include "plan/PlanRunState.h"

bool boCancela = false;
double dtData = 0;
QString stFilial;
