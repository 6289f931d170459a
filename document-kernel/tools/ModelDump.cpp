// zemtool dump-model BOOK
// zemtool dump-model --part VERSION SUBSET FILE...
//
// Reads every XML part of a book (or the given XML files against the schema
// of a version and subset) into the model and prints, per part, "# PART",
// then every value the model holds, read back from its member through the
// grammar: "PATH<TAB>ITEM<TAB>FORM<TAB>VALUE", where PATH is the element
// path, ITEM "@" and the attribute name or "#text" for the element's own
// text, FORM the value form (int, real, bool, text, point, box, ...) and
// VALUE its text form (reals with at most three fraction digits). Values of
// absent optional items print as the model holds them (their defaults).
// Items the grammar accepts without storing print once per element as
// "PATH<TAB>@NAME<TAB>dropped" or, for an element, "PATH<TAB>#element<TAB>dropped".
// In values a backslash, line feed, carriage return and tab are written
// \\ \n \r \t. Exit status 1 when a part does not read.
#include "ModelDump.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "BookReader.h"
#include "base/WideString.h"
#include "ToolText.h"
#include "platform/CodePage.h"
#include "schema/ModelBindings.h"
#include "schema/QuirGrammars.h"
#include "storage/SaxHandler.h"

namespace {

const IQuirItemView* ViewOf(const CQuirSchemaItem& item)
{
    if (auto* view = dynamic_cast<const IQuirItemView*>(item.GetSetter()))
        return view;
    return dynamic_cast<const IQuirItemView*>(item.GetAccessor());
}

void Value(const std::string& path, const std::string& item, const IQuirSchemaConverter* converter, void* storage)
{
    CWideString text;
    const char* form = "";
    if (converter && converter->Format(storage, text, form))
        std::printf("%s\t%s\t%s\t%s\n", path.c_str(), item.c_str(), form, Escaped(Utf8(text.GetText())).c_str());
}

void DumpElement(const CQuirSchemaElement& element, void* object, const std::string& path)
{
    for (size_t i = 0; i < element.GetAttributeCount(); ++i) {
        const CQuirSchemaAttribute& attribute = *element.GetAttribute(i);
        if (const IQuirItemView* view = ViewOf(attribute))
            view->Visit(object, [&](void* storage) {
                Value(path, std::string("@").append(Utf8(attribute.GetName())), attribute.GetConverter(), storage);
            });
        else if (!attribute.GetAccessor())
            std::printf("%s\t@%s\tdropped\t\n", path.c_str(), Utf8(attribute.GetName()).c_str());
    }
    if (const CQuirSchemaText* content = element.GetContent())
        if (const IQuirItemView* view = ViewOf(*content))
            view->Visit(object, [&](void* storage) { Value(path, "#text", content->GetConverter(), storage); });
    for (size_t i = 0; i < element.GetChildCount(); ++i) {
        const CQuirSchemaElement& child = *element.GetChild(i);
        const IQuirItemView* view = ViewOf(child);
        const std::string childPath = path + "/" + Utf8(child.GetName());
        if (!view) {
            if (!child.GetAccessor())
                std::printf("%s\t#element\tdropped\t\n", childPath.c_str());
            continue;
        }
        view->Visit(object, [&](void* storage) {
            Value(childPath, "#text", child.GetConverter(), storage);
            DumpElement(child, storage, childPath);
        });
    }
}

void DumpPart(CQuirSchema& schema, const std::u16string& path, const CQuirPartObject& part)
{
    std::printf("# %s\n", Utf8(path.c_str()).c_str());
    if (part.Slot() < 0 || !part.Object())
        return;
    CQuirSchemaElement* root = GetQuirRoot(schema, static_cast<QuirRootSlot>(part.Slot()));
    if (root && !root->IsAbsent())
        DumpElement(*root, part.Object(), std::string("/").append(Utf8(root->GetName())));
}

int DumpFiles(int argc, char** argv)
{
    const char* versions[] = {"1.0", "1.1", "1.2"};
    const char* subsets[] = {"A", "P", "I", "M", "Full"};
    int32_t version = 0, subset = 0;
    for (int i = 0; i < 3; ++i)
        if (std::strcmp(argv[0], versions[i]) == 0)
            version = kQuirVersion10 + i;
    for (int i = 0; i < 5; ++i)
        if (std::strcmp(argv[1], subsets[i]) == 0)
            subset = 1 << i;
    CQuirSchema* schema = version && subset ? GetSchema(version, subset) : nullptr;
    if (!schema) {
        std::fprintf(stderr, "usage: zemtool dump-model --part 1.0|1.1|1.2 A|P|I|M|Full FILE...\n");
        return 2;
    }
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        std::string bytes;
        if (std::FILE* file = std::fopen(argv[i], "rb")) {
            char chunk[65536];
            size_t got;
            while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
                bytes.append(chunk, got);
            std::fclose(file);
        }
        std::u16string path = platform::Utf8ToUtf16(argv[i]).value_or(u"?");
        std::unique_ptr<IXmlSaxReader> reader(CreateSaxReader());
        CQuirDiagnostics diagnostics;
        CQuirPartObject part;
        int32_t result = ReadQuirPartBytes(*schema, *reader, bytes.data(), bytes.size(), path.c_str(), diagnostics, part);
        if (result != 0 || diagnostics.GetCount() != 0) {
            std::fprintf(stderr, "zemtool: %s: read with %d diagnostics (%d)\n", argv[i], diagnostics.GetCount(), result);
            status = 1;
        }
        DumpPart(*schema, path, part);
    }
    return status;
}

}  // namespace

int RunModelDump(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[0], "--part") == 0)
        return DumpFiles(argc - 1, argv + 1);
    if (argc != 1) {
        std::fprintf(stderr, "usage: zemtool dump-model BOOK | --part VERSION SUBSET FILE...\n");
        return 2;
    }
    CQuirBookReader book;
    std::string error;
    if (book.Open(argv[0], error) != 0) {
        std::fprintf(stderr, "zemtool: %s: %s\n", argv[0], error.c_str());
        return 1;
    }
    int status = book.ReadParts(true) == 0 ? 0 : 1;
    CQuirSchema* schema = GetSchema(book.GetVersion(), book.GetSubset());
    for (const QuirBookPart& part : book.Parts()) {
        if (part.result != 0)
            status = 1;
        DumpPart(*schema, part.path, part.object);
    }
    if (book.Diagnostics().GetCount() != 0)
        status = 1;
    return status;
}
