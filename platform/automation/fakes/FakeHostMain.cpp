// dravo-fake-automation-host MODEL: the scripted fake host as a helper
// process, serving the line protocol on its standard input and output until
// its input ends.
#include <cstdio>
#include <iostream>
#include <string>

#include "FakeHost.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: dravo-fake-automation-host MODEL\n", stderr);
        return 2;
    }
    std::shared_ptr<platform::automation::CFakeHost> host;
    try {
        host = platform::automation::CFakeHost::FromFile(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dravo-fake-automation-host: %s\n", e.what());
        return 1;
    }
    std::string line;
    while (std::getline(std::cin, line))
        std::cout << host->Serve(line) << '\n' << std::flush;
    return 0;
}
