// fontconfig keeps its parsed configuration and font patterns for the life of the
// process (pango's font map holds them); they are released by the system at exit,
// not leaks of ours. libdbus, which SDL's video starts for the desktop's services, keeps
// its connection data the same way.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
