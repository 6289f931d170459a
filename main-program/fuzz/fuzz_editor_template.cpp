// The template editor's record over hostile template texts: a load in both
// interface languages, then a save over the same text, which must load back
// to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "EditorTemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    for (bool english : {false, true}) {
        tpleditor::CParaTPLX record;
        record.LoadFromText(text, true, english);
        std::string saved = record.SaveText(text, true, english);
        tpleditor::CParaTPLX again;
        again.LoadFromText(saved, true, english);
        if (again.GetPageSettings().QUIRFileType != record.GetPageSettings().QUIRFileType ||
            again.GetImageSettings().MonoImageResolution != record.GetImageSettings().MonoImageResolution ||
            again.GetCarriedKeys().OutputMode != record.GetCarriedKeys().OutputMode)
            std::abort();
    }
    return 0;
}
