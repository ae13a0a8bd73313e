#include "host/TADOIBQuery.h"
