// Only read by LeakSanitizer in sanitizer builds. fontconfig keeps its parsed configuration
// and font patterns for the life of the process (pango's font map holds them); the system
// releases them at exit, so they are not leaks of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
