// Edge index shared by the duplicated and multi-layer queries.
#include "edge_index.h"
