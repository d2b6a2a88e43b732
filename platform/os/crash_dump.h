#pragma once

// The crash handler: a fatal signal (segmentation fault, bus error, illegal instruction,
// floating-point trap, abort — which is also where an unhandled exception ends) writes a
// dump file named from the UTC time of the crash, "YYYYMMDDhhmmss.dmp", into the working
// directory, then lets the default handling go on so the process still dies of its signal.
// The dump holds the signal, the faulting address, the crashing thread, a backtrace and the
// process's memory map. When the file cannot be created nothing is written.
namespace os {

// Installs the handler for the whole process (idempotent). Everything the handler does at
// crash time is async-signal-safe; what is not (loading the unwinder) is done here.
void InstallCrashHandler();

// The dump file name for a time in seconds since the epoch (UTC), e.g. "20261217023005.dmp".
// Writes at most `size` bytes including the terminating zero; returns false if it did not fit.
bool FormatDumpFileName(long long utc_seconds, char* out, unsigned size);

}  // namespace os
