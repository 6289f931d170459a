// zemtool grammar-dump VERSION SUBSET
//
// The grammars of the schema of one version ("1.0", "1.1", "1.2") and
// subset ("A", "P", "I", "M", "Full"), one line per item: the element path
// ("/Res/Texts/Text"), or the path and "/@" and the attribute name, then a
// tab and the occurrence kind (1-4) with " deprecated" when so marked. An
// element that nests itself is listed once more below itself and not
// descended into again.
#include "GrammarDump.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ToolText.h"
#include "platform/CodePage.h"
#include "schema/QuirGrammars.h"

namespace {

void Line(const std::string& path, const CQuirSchemaItem& item)
{
    std::printf("%s\t%d%s\n", path.c_str(), item.GetKind(), item.IsDeprecated() ? " deprecated" : "");
}

void Walk(const CQuirSchemaElement& element, const std::string& path, std::vector<const CQuirSchemaElement*>& open)
{
    Line(path, element);
    for (const CQuirSchemaElement* seen : open)
        if (seen == &element)
            return;
    open.push_back(&element);
    for (size_t i = 0; i < element.GetAttributeCount(); ++i)
        Line(path + "/@" + Utf8(element.GetAttribute(i)->GetName()), *element.GetAttribute(i));
    for (size_t i = 0; i < element.GetChildCount(); ++i) {
        const CQuirSchemaElement& child = *element.GetChild(i);
        Walk(child, path + "/" + Utf8(child.GetName()), open);
    }
    open.pop_back();
}

}  // namespace

int RunGrammarDump(int argc, char** argv)
{
    const char* versions[] = {"1.0", "1.1", "1.2"};
    const char* subsets[] = {"A", "P", "I", "M", "Full"};
    int32_t version = 0, subset = 0;
    for (int i = 0; i < 3 && argc == 2; ++i)
        if (std::strcmp(argv[0], versions[i]) == 0)
            version = kQuirVersion10 + i;
    for (int i = 0; i < 5 && argc == 2; ++i)
        if (std::strcmp(argv[1], subsets[i]) == 0)
            subset = 1 << i;
    if (!version || !subset) {
        std::fprintf(stderr, "usage: zemtool grammar-dump 1.0|1.1|1.2 A|P|I|M|Full\n");
        return 2;
    }
    for (int32_t slot = 0; slot <= QUIR_ROOT_STYLE_TABLE; ++slot) {
        CQuirSchemaElement* root = GetQuirRoot(version, subset, static_cast<QuirRootSlot>(slot));
        if (!root) {
            std::fprintf(stderr, "zemtool: no memory for the grammars\n");
            return 1;
        }
        if (root->IsAbsent())
            continue;
        std::vector<const CQuirSchemaElement*> open;
        Walk(*root, std::string("/").append(Utf8(root->GetName())), open);
    }
    return 0;
}
