// The engine's window functions doing nothing, for the programs that run
// the engine without a window: the benchmark, whose figures must be the
// engine's own, and the fuzz targets, which must not be slowed by output.
// The last message box is kept, so that a failed run can say why.
#ifndef KVET_NULL_HOST_H
#define KVET_NULL_HOST_H

// "CAPTION: TEXT" of the last message box, empty when none was shown.
const char *NullHostLastMessage(void);

#endif
