#include "os/process_heap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace os {

namespace {

bool BoundGivenByEnvironment() {
    const char* direct = std::getenv("MALLOC_ARENA_MAX");
    if (direct != nullptr && *direct != '\0') return true;
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    return tunables != nullptr && std::strstr(tunables, "glibc.malloc.arena_max=") != nullptr;
}

}  // namespace

bool BoundHeapArenas(int arenas) {
#if defined(__GLIBC__)
    if (arenas < 1) return false;
    if (BoundGivenByEnvironment()) return true;
    return mallopt(M_ARENA_MAX, arenas) == 1;
#else
    (void)arenas;
    return false;
#endif
}

HeapFigures ReadHeapFigures() {
    HeapFigures figures;
#if defined(__GLIBC__)
    // malloc_info is the one report that names every pool; it is written as XML to a stream.
    char* text = nullptr;
    std::size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (out == nullptr) return figures;
    const bool written = malloc_info(0, out) == 0;
    std::fclose(out);
    if (written && text != nullptr) {
        const std::string xml(text, size);
        for (std::size_t at = xml.find("<heap nr="); at != std::string::npos; at = xml.find("<heap nr=", at + 1)) {
            ++figures.arenas;
        }
        // The totals follow the last pool: the free bytes outside the fast lists ("rest") and
        // the bytes taken from the system ("current").
        const std::size_t totals = xml.rfind("</heap>");
        if (totals != std::string::npos) {
            const auto number_after = [&](const char* key) -> std::size_t {
                const std::size_t k = xml.find(key, totals);
                if (k == std::string::npos) return 0;
                const std::size_t q = xml.find("size=\"", k);
                return q == std::string::npos ? 0 : std::strtoull(xml.c_str() + q + 6, nullptr, 10);
            };
            figures.free = number_after("<total type=\"rest\"") + number_after("<total type=\"fast\"");
            figures.system = number_after("<system type=\"current\"");
        }
    }
    std::free(text);
#endif
    return figures;
}

bool GiveBackFreeHeap(std::size_t least) {
#if defined(__GLIBC__)
    const HeapFigures figures = ReadHeapFigures();
    if (figures.arenas == 0 || figures.free <= least) return false;
    return malloc_trim(0) == 1;
#else
    (void)least;
    return false;
#endif
}

}  // namespace os
