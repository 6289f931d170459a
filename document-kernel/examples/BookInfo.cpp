// What a QUIR book holds, through libZEMKernel.so and its public headers only:
//   zem_book_info [--password TEXT] BOOK...
// For each book its version and subset, then per document its DocID, title,
// page count, page boxes, outline and resources by kind. Exits 1 when a book
// or a document cannot be opened.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "zem/QuirDocInfo.h"
#include "zem/QuirDocument.h"
#include "zem/QuirFile.h"
#include "zem/QuirOutline.h"
#include "zem/QuirResources.h"
#include "zem/ZEMKernel.h"

namespace {

// UTF-16 to UTF-8 for printing; unpaired surrogates become U+FFFD.
std::string Utf8(const char16_t* text)
{
    std::string out;
    // A null pointer ends the loop at once and gives an empty string, so a getter's result can be
    // passed in without a test of its own.
    for (; text && *text; ++text) {
        uint32_t c = *text;
        // Reading text[1] stays in bounds because text[0] is not zero, so at worst it is the
        // terminator, which fails the range test. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600, and the extra step below keeps the low half from being read again as an
        // unpaired one.
        if (c >= 0xD800 && c <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[1] - 0xDC00);
            ++text;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        // The size of c picks one to four bytes: the lead byte carries the length mark and the top
        // bits, each later byte six more. U+4E2D takes three: E4 B8 AD.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Decodes command line text, read as UTF-8, into the UTF-16 that the kernel takes for paths and
// passwords.
std::u16string Utf16(const char* text)
{
    std::u16string out;
    const auto* at = reinterpret_cast<const unsigned char*>(text);
    while (*at) {
        uint32_t c = *at++;
        // The lead byte tells how many bytes follow, and the mask then strips its length mark. E4
        // gives more = 2 and leaves 4; B8 and AD then shift in six bits each, making 0x4E2D.
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        c &= more == 3 ? 0x07 : more == 2 ? 0x0F : more == 1 ? 0x1F : 0x7F;
        // Stops at the first byte that is not a continuation byte. The terminating zero is one of
        // those, so a sequence cut short cannot carry the read past the end of the string.
        for (; more > 0 && (*at & 0xC0) == 0x80; --more)
            c = (c << 6) | (*at++ & 0x3F);
        // Code points above the 16-bit range are split into a surrogate pair: 0x1F600 becomes D83D
        // DE00, the reverse of the sum in Utf8.
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

// Subsets are numbered as powers of two, not 0 to 4; a number outside the list prints as "?" and
// does not stop the listing.
const char* SubsetName(int32_t subset)
{
    switch (subset) {
    case 1: return "A";
    case 2: return "P";
    case 4: return "I";
    case 8: return "M";
    case 16: return "Full";
    default: return "?";
    }
}

// Prints the children of item, each followed by its own subtree, but not item itself, so the
// root's title does not appear and its children are at depth 0. Entries at depth 64 are still
// printed; only their children are left out.
void PrintOutline(IQuirOutlineItem* item, int depth)
{
    for (int32_t i = 0; item && i < item->GetChildCount(); ++i) {
        IQuirOutlineItem* child = item->GetChild(i);
        if (!child)
            continue;
        std::printf("OUTLINE %d %s\n", depth, Utf8(child->GetTitle()).c_str());
        // Deep outlines are shown to a bounded depth.
        if (depth < 64)
            PrintOutline(child, depth + 1);
    }
}

// Returns 0 when the document opened and 1 when it did not, which main merges into the exit
// status. The DocID and title come from the file's entry, so they are printed even for a document
// that then fails to open.
int ShowDocument(IQuirFile* file, int32_t index, const char16_t* password)
{
    IQuirDocInfo* info = file->GetDocumentEntry(index);
    std::printf("DOCUMENT %d %s\n", index, info ? Utf8(info->GetDocID()).c_str() : "");
    if (info && info->GetTitle())
        std::printf("TITLE %s\n", Utf8(info->GetTitle()).c_str());
    IQuirDocument* document = nullptr;
    int32_t result = file->GetDocument(&document, index, password);
    if (result != 0 || !document) {
        std::printf("OPEN-FAILED %d\n", result);
        return 1;
    }
    int32_t pages = 0;
    document->GetPageCount(&pages);
    std::printf("PAGES %d\n", pages);
    // Indexed by the box type passed to GetBox, so the order of the names and the loop's bound of
    // 4 must change together.
    static const char* const kBoxes[] = {"Physical", "Application", "Content", "Bleed"};
    for (int32_t type = 0; type < 4; ++type) {
        QuirRect box{};
        if (document->GetBox(type, &box) == 0)
            std::printf("BOX %s %g %g %g %g\n", kBoxes[type], box.left, box.top, box.right, box.bottom);
    }
    // A null outline is fine here, as PrintOutline tests its item before use.
    PrintOutline(static_cast<IQuirOutlineItem*>(document->GetOutlines()), 0);
    auto* resources = static_cast<IQuirResourceLookup*>(document->GetResourceLookup());
    // An ordered map, so the RESOURCES lines come out by ascending kind whatever order the lookup
    // lists them in.
    std::map<int32_t, int32_t> kinds;
    for (int32_t i = 0; resources && i < resources->GetCount(); ++i)
        if (IQuirResource* resource = resources->GetAt(i))
            ++kinds[resource->GetResourceKind()];
    for (const auto& [kind, count] : kinds)
        std::printf("RESOURCES %d %d\n", kind, count);
    // Comes after the last use of the outline and the resources, which were reached through this
    // document.
    file->ReleaseDocument(document);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::u16string password;
    bool hasPassword = false;
    int first = 1;
    // The option is recognised only as the first argument and only with a value after it. With a
    // value but no book, first becomes 3, equal to argc, and the usage text is shown with exit
    // code 2.
    if (argc > 2 && std::strcmp(argv[1], "--password") == 0) {
        password = Utf16(argv[2]);
        hasPassword = true;
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: zem_book_info [--password TEXT] BOOK...\n");
        return 2;
    }
    if (ZEM_Initialize(nullptr, nullptr) != 0) {
        ZEM_Destroy();
        return 1;
    }
    int status = 0;
    for (int i = first; i < argc; ++i) {
        IQuirFile* file = nullptr;
        // Failing to create a file object ends the whole run, while a book that does not open only
        // sets the status and the next one is tried. Both ways still reach ZEM_Destroy.
        if (ZEM_CreateQUIRFile(&file) != 0 || !file) {
            status = 1;
            break;
        }
        std::printf("BOOK %s\n", argv[i]);
        int32_t result = file->Open(Utf16(argv[i]).c_str(), 0);
        int32_t version = 0, subset = 0, count = 0;
        // The later queries run only if Open succeeded. The failure branch prints Open's own
        // result, so OPEN-FAILED 0 means that the book opened but its version, subset or document
        // count could not be read.
        if (result == 0 && file->GetVersionAndSubset(&version, &subset) == 0 && file->GetDocumentCount(&count) == 0) {
            // The version holds the major number above the low byte and the minor in it: 0x102
            // prints as 1.2.
            std::printf("VERSION %d.%d\nSUBSET %s\nDOCUMENTS %d\n", version >> 8, version & 0xff, SubsetName(subset),
                        count);
            for (int32_t d = 0; d < count; ++d)
                status |= ShowDocument(file, d, hasPassword ? password.c_str() : nullptr);
        } else {
            std::printf("OPEN-FAILED %d\n", result);
            status = 1;
        }
        // Reached after a failed Open too. Each file object is gone before the next is made and
        // before the kernel is shut down.
        file->Close();
        ZEM_DestoryQUIRFile(file);
    }
    ZEM_Destroy();
    return status;
}
