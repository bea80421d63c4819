/*
 * Takes the host's available memory as a starting figure, then lowers it in turn to the room left
 * under the address-space limit and the data-segment limit, so the smallest of the three wins. A
 * figure set by a test skips all of this. A measurement that fails does not stop the call: a
 * fallback value takes its place.
 */
#include "platform/free_memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/test_seams.h"

namespace xel {

namespace {

std::int64_t availableHostMemory() {
    if (std::FILE* info = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        long long kilobytes = -1;
        while (std::fgets(line, sizeof line, info) != nullptr) {
            if (std::sscanf(line, "MemAvailable: %lld kB", &kilobytes) == 1) break;
        }
        std::fclose(info);
        // Still -1 when no line matched, and then sysconf answers instead. A line giving 2048 kB
        // returns 2097152 bytes.
        if (kilobytes >= 0) return static_cast<std::int64_t>(kilobytes) * 1024;
    }
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) return static_cast<std::int64_t>(pages) * pageSize;
    return 0;
}

// Bytes of address space and of data segment in use now (from /proc/self/statm).
void currentUsage(std::int64_t& addressSpace, std::int64_t& data) {
    // These zeros stay if statm cannot be read, and roomUnderLimit then counts the whole limit as
    // room.
    addressSpace = 0;
    data = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        long long size = 0, resident = 0, shared = 0, text = 0, library = 0, dataPages = 0;
        if (std::fscanf(statm, "%lld %lld %lld %lld %lld %lld", &size, &resident, &shared, &text, &library,
                        &dataPages) == 6) {
            const long pageSize = sysconf(_SC_PAGESIZE);
            addressSpace = size * pageSize;
            data = dataPages * pageSize;
        }
        std::fclose(statm);
    }
}

// With a limit of 100, 70 in use and a figure of 50 this gives 30; with 120 in use it gives 0, not
// -20.
std::int64_t roomUnderLimit(int resource, std::int64_t inUse, std::int64_t figure) {
    struct rlimit limit {};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return figure;
    const auto ceiling = static_cast<std::int64_t>(limit.rlim_cur);
    return std::min(figure, std::max<std::int64_t>(0, ceiling - inUse));
}

}  // namespace

std::int64_t freeMemory() {
    if (const std::optional<std::int64_t> figure = overriddenFreeMemory()) return *figure;
    std::int64_t figure = availableHostMemory();
    std::int64_t addressSpace = 0, data = 0;
    currentUsage(addressSpace, data);
    figure = roomUnderLimit(RLIMIT_AS, addressSpace, figure);
    figure = roomUnderLimit(RLIMIT_DATA, data, figure);
    return figure;
}

}  // namespace xel
