// fontconfig keeps its parsed configuration and font patterns for the life of the
// process (pango's font map holds them); they are released by the system at exit,
// not leaks of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
