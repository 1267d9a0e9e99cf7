// Symbol visibility of the foundation library: everything is hidden unless marked.
#ifndef VEXFOUNDATION_EXPORT_H
#define VEXFOUNDATION_EXPORT_H

#if defined(__GNUC__) || defined(__clang__)
#define VEXFND_API __attribute__((visibility("default")))
#else
#define VEXFND_API
#endif

#endif
