// Edge index shared by the duplicated and multi-layer queries.
#ifndef VEXCLD_SRC_TOPOLOGY_EDGE_INDEX_H
#define VEXCLD_SRC_TOPOLOGY_EDGE_INDEX_H
#endif
