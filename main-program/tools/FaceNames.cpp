// vemdravo-face-names: prints the face-name list of the template dialogs
// (CollectFontFaceNames), one UTF-8 name a line. The benchmark of the list
// runs it next to `fc-list : family`.
#include <cstdio>
#include <vector>

#include "TemplateLists.h"
#include "platform/CodePage.h"

int main()
{
    std::vector<FontFaceEntry> faces;
    CollectFontFaceNames(faces);
    for (const FontFaceEntry& face : faces)
        std::printf("%s\n", platform::Utf16ToUtf8(face.faceName).value_or("").c_str());
    return 0;
}
