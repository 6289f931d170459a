// dravo-request: the file manager's way to the main program.
//
//   dravo-request convert|meld FILE...
//
// Applies the context menu's rules to the files (which kinds it converts or
// merges, by the installation's plug-ins and the interface language) and
// hands them to the running main program's window "Vemra Dravo", or starts
// the main program with the request. Exit status: 0 delivered; 2 the
// selection offers no such command; 3 the main program could not be reached
// or started; 1 wrong use.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "context-menu/ContextMenuExt.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: dravo-request convert|meld FILE...\n");
        return 1;
    }
    std::string verb = argv[1];
    unsigned command;
    if (verb == "convert")
        command = 0;
    else if (verb == "meld")
        command = 1;
    else {
        std::fprintf(stderr, "usage: dravo-request convert|meld FILE...\n");
        return 1;
    }
    std::vector<std::string> files;
    for (int k = 2; k < argc; ++k) {
        std::error_code ec;
        std::filesystem::path path = std::filesystem::absolute(argv[k], ec);
        files.push_back(ec ? std::string(argv[k]) : path.lexically_normal().string());
    }
    ctxmenu::CZulContextMenuExt extension;
    if (extension.Initialize(files) != ctxmenu::kOk) {
        std::fprintf(stderr, "dravo-request: Vemra Dravo converts or merges none of these files\n");
        return 2;
    }
    ctxmenu::MenuModel menu;
    unsigned inserted = 0;
    extension.QueryContextMenu(menu, 0, 0, 1, 0, &inserted);
    bool offered = false;
    for (const ctxmenu::MenuEntry& entry : menu.entries)
        offered = offered || (!entry.separator && entry.commandId == command);
    if (!offered) {
        std::fprintf(stderr, "dravo-request: the selection cannot be %s\n", command == 0 ? "converted" : "merged");
        return 2;
    }
    return extension.InvokeCommand(command) == ctxmenu::kOk ? 0 : 3;
}
