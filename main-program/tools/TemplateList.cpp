// vemdravo-template-list [NAME]: what the template manager reads before it
// shows, as a whole process: the program's template list (the built-in
// templates and every user template's name and kind) and the record of the
// template NAME (default "QUIR"), with the list the tree would show. Prints
// the number of templates listed. For the manager's benchmark.
#include <cstdio>
#include <string>
#include <vector>

#include "EditorTemplate.h"
#include "TemplateLists.h"
#include "TemplateManagerRules.h"
#include "platform/CodePage.h"

int main(int argc, char** argv)
{
    std::u16string name = argc > 1 ? platform::Utf8ToUtf16(argv[1]).value_or(u"QUIR") : u"QUIR";
    std::vector<TemplateListEntry> list;
    LoadTemplateList(list);
    CTemplateManagerRules rules(list, name, 0);
    std::size_t shown = 0;
    for (const TemplateListEntry& entry : list)
        shown += rules.Shows(entry) ? 1 : 0;
    rules.Select(name, rules.FindTemplatePath(name));
    std::printf("%zu\n", shown);
    return 0;
}
