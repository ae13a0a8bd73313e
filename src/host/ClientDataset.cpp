#include "host/ClientDataset.h"
