#pragma once
// The lines structure_oracle.py prints for a book (an independent reading
// of its XML); empty when the tools are not at hand.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

inline std::vector<std::string> RunStructureOracle(const std::string& book)
{
    std::vector<std::string> lines;
    const char* source = std::getenv("DRAVO_SOURCE_DIR");
    const char* bin = std::getenv("DRAVO_BIN_DIR");
    if (!source || !bin)
        return lines;
    const std::string command = "/usr/bin/python3 '" + std::string(source) +
                                "/document-kernel/tests/tools/structure_oracle.py' --reader '" + source +
                                "/builder-kernel/package/tests/xda_reader.py' --decoder '" + bin +
                                "/qob_sxc_decode' '" + book + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return lines;
    char line[16384];
    while (fgets(line, sizeof line, pipe))
        lines.emplace_back(line);
    pclose(pipe);
    return lines;
}
