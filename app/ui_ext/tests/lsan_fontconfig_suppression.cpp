// fontconfig keeps its parsed configuration and font patterns for the life of the process
// (pango's font map holds them); the system releases them at exit, they are not leaks of
// ours. Weak, so that another test file of this program may say the same.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
