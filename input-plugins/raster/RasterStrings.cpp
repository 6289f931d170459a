// RasterInput's strings.
#include "RasterStrings.h"

#include "../common/PlugInText.h"

namespace ipn {

namespace {

struct RasterText {
    const char* english;
    const char* simplified;
    const char* traditional;
    const char* japanese;
};

constexpr RasterText kRasterTexts[] = {
    {"JPG Format Files", "JPG,JPEG 文件", "JPG 文件", "JPG Format Files"},
    {"*.JPG", "*.jpg;*.jpeg", "*.JPG", "*.JPG"},
    {"RasterInput 1.0 0 - JPEG input plug-in, Korrind Vemra Dravo",
     "RasterInput 1.0 0 - JPEG 输入插件，Korrind Vemra Dravo",
     "RasterInput 1.0 0 - JPEG 輸入插件，Korrind Vemra Dravo",
     "RasterInput 1.0 0 - JPEG input plug-in, Korrind Vemra Dravo"},
    {"The JPG file is a unknown one !", "是一个未知的 JPG 文件 ！", "是一個非法的 JPG 文件 ﹗",
     "The JPG file is a bad one !"},
    {"The calling program is not the expected host !", "非法的调用者 !", "非法的調用者 !",
     "The calling program is not the expected host !"},
};

}  // namespace

const char* RasterStringUtf8(int id, unsigned language)
{
    if (id < 1 || id > static_cast<int>(std::size(kRasterTexts)))
        return "";
    const RasterText& text = kRasterTexts[id - 1];
    switch (language) {
    case 2052:
        return text.simplified;
    case 1028:
        return text.traditional;
    case 1041:
        return text.japanese;
    default:
        return text.english;
    }
}

std::string RasterString(int id)
{
    return ToAnsi(RasterStringUtf8(id, UserLanguageId()));
}

}  // namespace ipn
