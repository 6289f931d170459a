// Reads the umask without changing it (from /proc/self/status, Linux 4.7 and later).
#include "platform/FileMode.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace platform {

unsigned NewFileMode()
{
    unsigned mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof(line), status)) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = value;
                break;
            }
        }
        std::fclose(status);
    }
    return 0666u & ~mask & (S_IRWXU | S_IRWXG | S_IRWXO);
}

}  // namespace platform
