// Read by LeakSanitizer in sanitizer builds; every test program and the program itself
// carry it. fontconfig keeps its parsed configuration and font patterns for the life of
// the process (pango's font map holds them), and libdbus, which SDL's video starts for
// the desktop's services, keeps its connection data the same way; the system releases
// both at exit, so they are not leaks of ours. libx265 (tests and devservice encode with it)
// loses some of its frame filters' buffers when an encoder closes.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libx265.so\n"; }
