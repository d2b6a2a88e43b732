// Read by the sanitizers in sanitizer builds; every test program and the program itself carry
// it. Only system libraries are named here, never code of ours.

// LeakSanitizer: fontconfig keeps its parsed configuration and font patterns for the life of
// the process (pango's font map holds them), and libdbus, which SDL's video starts for the
// desktop's services, keeps its connection data the same way; the system releases both at
// exit, so they are not leaks of ours. libx265 (tests and devservice encode with it)
// loses some of its frame filters' buffers when an encoder closes. glibc's newlocale (its bug
// 25770, still in Debian 12's) loses the search list it builds from $LOCPATH: the file
// chooser's locale check meets it whenever LOCPATH is set, as that check's test sets it.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libx265.so\nleak:__argz_add_sep\n";
}

// ThreadSanitizer: pango loads the font configuration on a start-up thread of its own
// ("[pango] FcInit", started through glib) while the first text is laid out; fontconfig
// orders its own data with atomics inside the library, which is not built with the
// sanitizer, so the sanitizer sees their reads and writes unordered. The same holds for the
// worker threads of cpp-httplib, the system library under the tests' loopback servers, which
// hand a connection's buffers on inside the library.
// jsoncpp, also not built with the sanitizer, frees and compares its key strings inside the
// library: memory one thread's reply freed and another thread's reply reuses shows as a race.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libfontconfig.so\nrace:libcpp-httplib.so\nrace:libjsoncpp.so\n";
}
