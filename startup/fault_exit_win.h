// How kvet.exe ends on a fault: with EXIT_FAULT, a status no run returns,
// never with what the system would make of the fault (under Wine the
// exception code's low byte, 0xC0000005 -> 5, which reads as "not enough
// space"). What the run wrote is in its journal, whose lines are in the
// system's cache of the mapped file and outlive the process; the next
// start makes the record of it.
#ifndef KVET_FAULT_EXIT_WIN_H
#define KVET_FAULT_EXIT_WIN_H

// First thing at start: an exception nothing handles, on any thread, and
// an abort (an assertion, a C++ exception nothing caught) end the process
// at once with EXIT_FAULT.
void ExitWithStatusOnFault(void);

#endif
