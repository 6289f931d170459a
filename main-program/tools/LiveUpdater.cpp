// Stand-in of the live updater, which lies outside the system: it records the
// parameters it was started with (/l language, /t title, /p products) in
// LiveUpdater.log beside itself and ends.
#include <cstdio>
#include <string>

#include <unistd.h>

// The file version that the main program compares (a.b.c.d).
extern "C" __attribute__((used)) const char kDravoFileVersion[] = "DRAVO-FILE-VERSION=5.1.1.2131";

int main(int argc, char** argv)
{
    std::string self = argv[0];
    std::string folder = self.substr(0, self.rfind('/') + 1);
    if (std::FILE* log = std::fopen((folder + "LiveUpdater.log").c_str(), "ab")) {
        for (int i = 1; i < argc; ++i)
            std::fprintf(log, "%s%s", i > 1 ? "\t" : "", argv[i]);
        std::fprintf(log, "\n");
        std::fclose(log);
    }
    return kDravoFileVersion[0] == 'D' ? 0 : 1;
}
