// The file object over hostile packages: the input is written to a private
// temporary file, opened, and asked for its version, documents and entries.
#include <cstdint>
#include <string>
#include <system_error>
#include <unistd.h>

#include "FuzzInputFile.h"
#include "parts/FileObject.h"
#include "platform/CodePage.h"
#include "zem/QuirDocInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = WriteFuzzInput(data, size, "fuzzquir");
    if (path.empty())
        return 0;
    {
        // Lives in an inner block so that it is destroyed before the file it opened is unlinked.
        CQuirFile file(u"/nonexistent", nullptr);
        std::u16string wide = platform::Utf8ToUtf16(path).value_or(u"");
        // The same object is opened with 0 and then with 1, with no Close between, so the second
        // Open also meets whatever state the first left behind. If the first fails, the second is
        // still tried.
        for (int32_t revisions : {0, 1}) {
            if (file.Open(wide.c_str(), revisions) != 0)
                continue;
            // Starting count at zero means that the loop does not run if GetDocumentCount leaves
            // it unwritten.
            int32_t version = 0, subset = 0, count = 0, entries = 0, index = 0;
            file.GetVersionAndSubset(&version, &subset);
            file.GetPhysicalSeqNumber(&entries);
            file.GetDocumentCount(&count);
            for (int32_t i = 0; i < count && i < 4; ++i) {
                IQuirDocInfo* info = file.GetDocumentEntry(i);
                uint8_t guid[16];
                QuirItemData cover{};
                // The cover is released only when GetCover succeeded, and through the same entry
                // that supplied it.
                if (info && info->GetCover(&cover) == 0)
                    info->FreeCoverData(&cover);
                // Feeds the entry's own DocID back into the search; the index found is not used.
                if (info && info->GetDocGuid(guid) == 0 && info->GetDocID())
                    file.FindDocument(info->GetDocID(), &index);
            }
        }
    }
    unlink(path.c_str());
    return 0;
}
