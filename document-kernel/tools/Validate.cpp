// zemtool validate BOOK...
//
// Reads every XML part of each book into the model against the schema of
// its version and subset and prints "# BOOK version subset", one line per
// part "PART slot result", and one line per diagnostic
// "LEVEL CODE PART ELEMENT-PATH MESSAGE". Exit status 1 when a book does
// not open or any diagnostic of level 2 or 3 was reported.
#include "Validate.h"

#include <cstdio>
#include <string>

#include "BookReader.h"
#include "ToolText.h"
#include "platform/CodePage.h"

int RunValidate(int argc, char** argv)
{
    if (argc < 1) {
        std::fprintf(stderr, "usage: zemtool validate BOOK...\n");
        return 2;
    }
    int status = 0;
    for (int i = 0; i < argc; ++i) {
        CQuirBookReader book;
        std::string error;
        int32_t opened = book.Open(argv[i], error);
        if (opened != 0) {
            std::fprintf(stderr, "zemtool: %s: %s (%d)\n", argv[i], error.c_str(), opened);
            status = 1;
            continue;
        }
        std::printf("# %s %d %d\n", argv[i], book.GetVersion(), book.GetSubset());
        if (book.ReadParts(false) != 0) {
            std::fprintf(stderr, "zemtool: %s: a part could not be read from the package\n", argv[i]);
            status = 1;
        }
        for (const QuirBookPart& part : book.Parts())
            std::printf("%s %d %d\n", Utf8(part.path).c_str(), part.slot, part.result);
        CQuirDiagnostics& diagnostics = book.Diagnostics();
        for (int32_t n = 0; n < diagnostics.GetCount(); ++n) {
            QuirDiagnosticEntry entry = diagnostics.GetEntry(n);
            std::printf("%d %d %s %s %s\n", entry.level, entry.code, Utf8(entry.partPath).c_str(),
                        Utf8(diagnostics.GetPath(n)).c_str(), Utf8(entry.message).c_str());
            if (entry.level >= QUIR_DIAG_ERROR)
                status = 1;
        }
    }
    return status;
}
