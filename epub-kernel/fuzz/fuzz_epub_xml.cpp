// Fuzzes the package readers on their XML directly: the input is an OPF
// document, optionally followed by "\0NCX\0" and an NCX document. Both are
// stored in an in-memory archive beside a fixed container.xml and read as
// book loading reads them, then the outline is built and walked.
#include "StoredArchive.h"
#include "outline/Outline.h"
#include "package/BookModel.h"
#include "package/ItemAccess.h"
#include "xml/NCXParser.h"
#include "xml/OPFParser.h"
#include "xml/RootParser.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

const char kContainer[] =
    "<?xml version=\"1.0\"?><container xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
    "<rootfiles><rootfile full-path=\"OEBPS/content.opf\"/></rootfiles></container>";

void Walk(IEPKOutlineElem* element)
{
    for (IEPKOutlineElem* child = element->FirstChild(); child; child = element->NextChild(child))
        Walk(child);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view marker("\0NCX\0", 5);
    const std::size_t split = input.find(marker);
    const std::string_view opf = input.substr(0, split);
    const std::string_view ncx = split == std::string_view::npos ? std::string_view() : input.substr(split + 5);

    std::string archive;
    storedzip::AppendEntry(archive, "META-INF/container.xml", kContainer);
    storedzip::AppendEntry(archive, "OEBPS/content.opf", opf);
    storedzip::AppendEntry(archive, "OEBPS/toc.ncx", ncx);
    IEosStream* stream = storedzip::ArchiveStream(archive);
    if (!stream)
        return 0;

    EKBookModel book(u"fuzz.epub", u"/nonexistent-work/");
    if (book.container->ReadDirectory(stream) != 0)
        return 0;
    std::vector<CWideString> roots;
    CEKRootParser root;
    if (root.ReadRootFiles(&roots, u"META-INF/container.xml", book.container.get()) != 0 || roots.empty())
        return 0;
    CEKOPFParser package;
    if (package.ReadPackage(&book, book.container.get(), roots.front().GetText()) != 0)
        return 0;
    BuildBookMetadata(&book);
    if (book.ncxPath) {
        CEKNCXParser navigation;
        navigation.ReadNavMap(&book, book.container.get(), book.ncxPath->GetText());
    }
    CEKOutline outline(&book);
    outline.BuildOutline();
    for (IEPKOutlineElem* element = outline.FirstChild(); element; element = outline.NextChild(element))
        Walk(element);
    return 0;
}
