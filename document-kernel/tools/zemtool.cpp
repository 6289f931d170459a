// zemtool: the command-line view of the document kernel's readers, for the
// tests and for looking into books by hand.
#include <cstdio>
#include <cstring>

#include "ClusterDump.h"
#include "FieldCommand.h"
#include "GrammarDump.h"
#include "ModelDump.h"
#include "ReflowCommand.h"
#include "RenderCommand.h"
#include "SaveCommand.h"
#include "TextCommand.h"
#include "SaxDump.h"
#include "Validate.h"

namespace {

// One row of the command table. The function gets only the arguments after the command name, and
// its return value becomes the exit status of the process.
struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* usage;
};

// Both the dispatch in main and the listing in Usage walk this table, so a new command needs one
// row here and the include that declares its function.
const Command kCommands[] = {
    {"sax-dump", RunSaxDump, "sax-dump [--schema SCHEMA.bsg] FILE...   SAX events of XML or binary XML files"},
    {"cluster-dump", RunClusterDump, "cluster-dump FILE OUTDIR [REWRITTEN]   fonts or images of a cluster"},
    {"grammar-dump", RunGrammarDump, "grammar-dump VERSION SUBSET   the grammars of one schema, an item a line"},
    {"dump-model", RunModelDump, "dump-model BOOK | --part VERSION SUBSET FILE...   the values the model holds"},
    {"render", RunRender, "render BOOK [--page N] [--dpi D] [--flags WORD] [--out FILE.png]   one page drawn into a PNG"},
    {"reflow", RunReflow, "reflow BOOK [--size W H] [--page N] [--region X0 Y0 X1 Y1] [--out FILE.png] [--lines]   a region of a reflowed page drawn into a PNG"},
    {"text", RunText, "text BOOK [--mode 1|2] [--lines]   every page's text as the page extracts it"},
    {"find", RunFind, "find BOOK QUERY [--case] [--fold] [--word] [--any]   search hits over every page"},
    {"save-as", RunSaveAs, "save-as BOOK OUT [--version V] [--subset S]   the book written whole into a new file"},
    {"save", RunSave, "save BOOK [--title TEXT] [--remove FIRST COUNT] [--insert POSITION FILE FIRST COUNT]   document 0 edited and saved in place"},
    {"set-field", RunSetField, "set-field BOOK FORM:FIELD VALUE [--password P]   a form field of document 0 stored in place"},
    {"validate", RunValidate, "validate BOOK...   every XML part of the books read into the model, with diagnostics"},
};

// Prints the rows in table order to stderr, which keeps stdout free for command output.
int Usage()
{
    std::fprintf(stderr, "usage: zemtool COMMAND ARGS...\n");
    for (const Command& command : kCommands)
        std::fprintf(stderr, "  zemtool %s\n", command.usage);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    // Without a command argv[1] is null and must not reach strcmp.
    if (argc < 2)
        return Usage();
    // Names must match exactly; abbreviations are not accepted. For "zemtool text BOOK --lines"
    // argc is 4, and RunText gets argc 2 with BOOK as its argv[0].
    for (const Command& command : kCommands)
        if (std::strcmp(argv[1], command.name) == 0)
            return command.run(argc - 2, argv + 2);
    // An unknown command ends like a missing one, with the listing and status 2.
    return Usage();
}
