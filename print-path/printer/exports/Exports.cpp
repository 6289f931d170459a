// The document printer's four exports.
#include <cstring>
#include <string>
#include <vector>

#include "FileFilter.h"
#include "printquir/PrintQUIR.h"

namespace {

// Maps a null pointer to an empty string, because building a std::u16string from null is
// undefined; null entries in MeldDocFile's path list rely on this.
std::u16string Text(const char16_t* text)
{
    return text ? std::u16string(text) : std::u16string();
}

}  // namespace

DRAVO_EXPORT void SetPrinterName(const char16_t* name)
{
    printquir::SetPrinterNameText(name);
}

DRAVO_EXPORT void SetPrintInBackGround(int32_t flag)
{
    printquir::SetBackgroundFlag(flag);
}

DRAVO_EXPORT int32_t PrintQUIR(const char16_t* source, const char16_t* output, int32_t first, int32_t last,
                               CZulEstimateEngine* estimator)
{
    if (!source || !output)
        return kPrintFailed;
    return printquir::RunPrintQUIR(Text(source), Text(output), first, last, estimator);
}

DRAVO_EXPORT int32_t MeldDocFile(int32_t count, const char16_t* const* paths, char16_t* mergedPath, float pageWidth,
                                 float pageHeight, CZulEstimateEngine* estimator)
{
    // Tested before the pointers, so an empty list succeeds even when paths or mergedPath is null.
    if (count <= 0)
        return 0;
    if (!paths || !mergedPath)
        return kPrintFailed;
    std::vector<std::u16string> list;
    for (int32_t k = 0; k < count; ++k)
        list.push_back(Text(paths[k]));
    std::u16string merged;
    const int32_t result = printquir::RunMeldDocFile(list, merged, pageWidth, pageHeight, estimator);
    // With no merged path there is nothing to hand over: the result code passes through and the
    // caller's buffer keeps its content.
    if (merged.empty())
        return result;
    // The terminator needs a unit too, so 259 units is the longest path that fits.
    if (merged.size() >= 260) {
        // A path the caller's buffer cannot hold names no document for it.
        printquir::RemoveFile(merged);
        return kPrintFailed;
    }
    // memcpy counts bytes, hence the factor; the extra unit carries the terminator.
    std::memcpy(mergedPath, merged.c_str(), (merged.size() + 1) * sizeof(char16_t));
    return result;
}
