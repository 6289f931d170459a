// zemtool save-as: a book written whole into a new file (its own version and
// subset unless given). zemtool save: the title of document 0 edited and the
// book saved in place.
#include "SaveCommand.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "KernelSession.h"
#include "parts/DocumentEdit.h"
#include "parts/FileObject.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "zem/QuirDocInfo.h"

namespace {

// Returns 2, which the commands pass on as their status for bad arguments.
int SaveUsage()
{
    std::fprintf(stderr, "usage: zemtool save-as BOOK OUT [--version 1.0|1.1|1.2] [--subset A|M|Full]\n"
                         "       zemtool save BOOK [--title TEXT] [--remove FIRST COUNT]\n"
                         "                         [--insert POSITION FILE FIRST COUNT] [--announce]\n");
    return 2;
}

// Reports a failed open itself, so callers only return 1; `command` serves just to label that
// message. A path that is not valid UTF-8 reaches Open as an empty string.
bool OpenBook(CQuirFile& file, const char* book, const char* command)
{
    const std::u16string path = platform::Utf8ToUtf16(book).value_or(u"");
    if (int32_t result = file.Open(path.c_str(), 0); result != 0) {
        std::fprintf(stderr, "zemtool %s: cannot open %s (%d)\n", command, book, result);
        return false;
    }
    return true;
}

// "saving" on standard output just before the save starts, for a caller
// that interrupts saves.
void AnnounceSave(bool announce)
{
    // The flush matters when standard output is a pipe: the line would otherwise sit in the buffer
    // until after the save.
    if (announce) {
        std::fputs("saving\n", stdout);
        std::fflush(stdout);
    }
}

}  // namespace

// Needs the book and the output path first, then option and value pairs. Returns 2 for bad options
// and 1 when the kernel, the open or the save fails.
int RunSaveAs(int argc, char** argv)
{
    if (argc < 2)
        return SaveUsage();
    // Fonts embedded for QUIR_A targets are found through the kernel's font manager.
    KernelSession kernel;
    if (!kernel.ok)
        return 1;
    // The schemas of other targets come from the installation data beside
    // the program.
    const std::u16string resources = platform::Utf8ToUtf16(platform::InstallFolder() + "/").value_or(u"");
    CQuirFile file(resources.c_str(), nullptr);
    if (!OpenBook(file, argv[0], "save-as"))
        return 1;
    int32_t version = 0, subset = 0;
    // The book's own values are read first, as the defaults that the options overwrite. With
    // --version 1.1 alone, version becomes 0x101 and subset stays the book's.
    file.GetVersionAndSubset(&version, &subset);
    const std::map<std::string, int32_t> versions{{"1.0", 0x100}, {"1.1", 0x101}, {"1.2", 0x102}};
    const std::map<std::string, int32_t> subsets{{"A", 1}, {"M", 8}, {"Full", 16}};
    for (int i = 2; i + 1 < argc; i += 2) {
        // Any name other than --version selects the subset table here; the next test then refuses
        // names that are neither option. It also looks the value up, so at() below cannot throw.
        const auto& table = std::strcmp(argv[i], "--version") == 0 ? versions : subsets;
        if ((std::strcmp(argv[i], "--version") != 0 && std::strcmp(argv[i], "--subset") != 0) || !table.count(argv[i + 1]))
            return SaveUsage();
        (std::strcmp(argv[i], "--version") == 0 ? version : subset) = table.at(argv[i + 1]);
    }
    auto* saver = static_cast<IQuirFileSave*>(file.CastTo(100));
    const std::u16string out = platform::Utf8ToUtf16(argv[1]).value_or(u"");
    const int32_t result = saver ? saver->SaveAsNoProgress(out.c_str(), version, subset) : 8;
    std::string missing;
    // Copied out before file.Close(), since the saver was obtained from the file. The text is
    // added to the error message when the save fails.
    if (saver)
        missing = platform::Utf16ToUtf8(static_cast<CQuirFileSave*>(saver)->GetMissingWriter()).value_or("");
    file.Close();
    if (result != 0) {
        std::fprintf(stderr, "zemtool save-as: %s not saved (%d)%s%s\n", argv[1], result,
                     missing.empty() ? "" : ": needs ", missing.c_str());
        return 1;
    }
    return 0;
}

// Edits in a fixed order whatever the order of the options: title, removal, insertion, then one
// save. Without any edit option the book is still committed. The first nonzero result skips the
// later edits and the save.
int RunSave(int argc, char** argv)
{
    if (argc < 1)
        return SaveUsage();
    const char* title = nullptr;
    int32_t removeFirst = 0, removeCount = 0;
    bool announce = false;
    // A count of 0 means that no insertion was asked for; removeCount works the same way.
    QuirInsertPagesRequest insert{0, nullptr, 0, 0};
    std::u16string insertPath;
    for (int i = 1; i < argc; ++i) {
        // The conditions below store the numbers while testing them. atoi gives 0 for text that is
        // no number, so both "x" and "0" fail the > 0 test and lead to the usage text. "--remove 3
        // 2" stores 3 and 2 and skips both values.
        if (std::strcmp(argv[i], "--announce") == 0)
            announce = true;
        else if (std::strcmp(argv[i], "--title") == 0 && i + 1 < argc)
            title = argv[++i];
        else if (std::strcmp(argv[i], "--remove") == 0 && i + 2 < argc && (removeFirst = std::atoi(argv[i + 1])) > 0 &&
                 (removeCount = std::atoi(argv[i + 2])) > 0)
            i += 2;
        else if (std::strcmp(argv[i], "--insert") == 0 && i + 4 < argc && (insert.position = std::atoi(argv[i + 1])) > 0 &&
                 (insert.firstPage = std::atoi(argv[i + 3])) > 0 && (insert.count = std::atoi(argv[i + 4])) > 0) {
            insertPath = platform::Utf8ToUtf16(argv[i + 2]).value_or(u"");
            i += 4;
        } else
            return SaveUsage();
    }
    CQuirFile file(u"/nonexistent", nullptr);
    if (!OpenBook(file, argv[0], "save"))
        return 1;
    int32_t result = 0;
    if (title) {
        IQuirDocInfo* info = file.GetDocumentEntry(0);
        auto* edit = info ? static_cast<IQuirDocInfoEdit*>(info->CastTo(109)) : nullptr;
        const std::u16string text = platform::Utf8ToUtf16(title).value_or(u"");
        // 8 stands for a missing entry or edit interface, and nothing is saved then.
        result = edit ? edit->SetTitle(text.c_str()) : 8;
    }
    std::string missing;
    if (result == 0 && (removeCount > 0 || insert.count > 0)) {
        // Pages are removed and inserted through document 0's editing
        // interface, which saves the document (and the header) itself.
        IQuirDocument* document = nullptr;
        result = file.GetDocument(&document, 0, nullptr);
        // The pointer is taken as the interface first and then cast down to the class, which lets
        // the compiler adjust the address if the two differ.
        auto* edit = document ? static_cast<CQuirDocumentEdit*>(static_cast<IQuirDocumentEdit*>(document->CastTo(108)))
                              : nullptr;
        if (result == 0 && !edit)
            result = 8;
        // Removal comes first, so the insert position applies to the document as it is after the
        // removal.
        if (result == 0 && removeCount > 0)
            result = edit->RemovePages(removeFirst, removeCount);
        // Set only now because the request borrows the string's buffer; a repeated --insert would
        // have replaced that buffer during parsing.
        insert.path = insertPath.c_str();
        if (result == 0 && insert.count > 0)
            result = edit->InsertPagesFromFile(&insert);
        // Reached with 0 only when the edits succeeded, so "saving" is not announced for a save
        // that will not start.
        if (result == 0) {
            AnnounceSave(announce);
            result = edit->Save(0);
        }
        // Read before the document is released, because the edit interface belongs to it.
        if (edit)
            missing = platform::Utf16ToUtf8(edit->GetMissingWriter()).value_or("");
        if (document)
            file.ReleaseDocument(document);
    } else if (result == 0) {
        // No pages change on this path, so the file as a whole is committed, with the new title if
        // one was set.
        auto* saver = static_cast<IQuirFileSave*>(file.CastTo(100));
        AnnounceSave(announce);
        result = saver ? saver->Commit() : 8;
    }
    file.Close();
    if (result != 0) {
        std::fprintf(stderr, "zemtool save: %s not saved (%d)%s%s\n", argv[0], result,
                     missing.empty() ? "" : ": needs ", missing.c_str());
        return 1;
    }
    return 0;
}
