// The exports of RichInput.ipn.
#include <cstring>
#include <memory>
#include <string>

#include "../common/HostHandshake.h"
#include "../common/PlugInText.h"
#include "../common/PrintPlugInCalls.h"
#include "../common/PsTempFile.h"
#include "RichFilters.h"
#include "input-plugins/RichInput.h"
#include "platform/Export.h"

// Carries one source document through a print and hands the result to the calling host.
// InitializeInputPlugIn checks the host, prints the complete document into a temporary file before
// it returns, and gives back an instance only when that worked; GetOutputDataFromInputPlugIn then
// reads the output in pieces, and CloseInputPlugIn discards it. The estimator is process-wide, so
// SetEstimate has to come before InitializeInputPlugIn, which copies the pointer into the
// instance. Failures travel as numeric codes that DetailOf and RichString turn into one message.
struct InputPlugInInstance {
    float paperWidthMM = 210;
    float paperHeightMM = 297;
    char defaultImagePath[kInputPlugInPathBytes] = {};
    char userFilePath[kInputPlugInPathBytes] = {};
    void* parameters = nullptr;
    std::unique_ptr<ipn::CFileMapping> output;
    AuthenticateCallback authenticate = nullptr;
    int value = 0;
    const char* sourcePath = nullptr;
    MessageCallback message = nullptr;
    IProgressEstimator* companion = nullptr;
};

namespace {

unsigned long g_languageType = 0;
IProgressEstimator* g_estimator = nullptr;

// One text in both languages. Its position in kRichTexts, counted from 1, is its id, so a row
// inserted in the middle would shift the ids that DetailOf and the exports use.
struct RichText {
    const char* english;
    const char* chinese;
};
// Ids 8 to 18 exist in Simplified Chinese only: every language gets them so.
constexpr RichText kRichTexts[] = {
    {"RTF Data Type", "RTF 文件"},
    {"*.RTF", "*.rtf"},
    {"RichInput 1.00 - RTF and office document input plug-in, Korrind Vemra Dravo",
     "RichInput 1.00 - RTF 和办公文档输入插件，Korrind Vemra Dravo"},
    {"DOC2ZID SubSyster Error", "RTF转换为ZID子系统发生错误："},
    {"ZID Converter Printer Error", "ZID Converter打印机调用失败"},
    {"Start WORD Application Error", "WORD应用程序启动失败"},
    {"File I/O Error", "文件读写错误"},
    {"启动Word失败，可能没有安装Word", "启动Word失败，可能没有安装Word"},
    {"打开Wrod文件失败", "打开Wrod文件失败"},
    {"启动Excel失败，可能没有安装Excel", "启动Excel失败，可能没有安装Excel"},
    {"打开Excel文件失败", "打开Excel文件失败"},
    {"Excel的版本必须大于等于9", "Excel的版本必须大于等于9"},
    {"启动PowerPoint失败，可能没有安装PowerPoint", "启动PowerPoint失败，可能没有安装PowerPoint"},
    {"打开PowerPoint文件失败", "打开PowerPoint文件失败"},
    {"启动Visio失败，可能没有安装Visio", "启动Visio失败，可能没有安装Visio"},
    {"打开Visio文件失败", "打开Visio文件失败"},
    {"Visio的版本必须大于等于11", "Visio的版本必须大于等于11"},
    {"未命名的错误", "未命名的错误"},
};

std::string RichString(int id)
{
    // With 18 rows, id 18 reads kRichTexts[17]; 0 and 19 give an empty string instead of reading
    // outside the table.
    if (id < 1 || id > static_cast<int>(std::size(kRichTexts)))
        return {};
    const unsigned language = ipn::UserLanguageId();
    const RichText& text = kRichTexts[id - 1];
    return ipn::ToAnsi(language == 2052 || language == 1028 ? text.chinese : text.english);
}

// The detail string of a failed step's code.
int DetailOf(int code)
{
    // PowerPoint's texts stand before Visio's in the table although its codes are higher, so the
    // ids do not follow the order of the codes: 4015 gives 15, while 4020 gives 13.
    switch (code) {
    case -1: return 6;
    case -2: return 5;
    case -3: return 7;
    case 4000: return 8;
    case 4001: return 9;
    case 4010: return 10;
    case 4011: return 11;
    case 4012: return 12;
    case 4015: return 15;
    case 4016: return 16;
    case 4017: return 17;
    case 4020: return 13;
    case 4021: return 14;
    // kRichNoFilter (4030) and kRichAutomationFailed (20000) have no text of their own and end
    // here.
    default: return 18;
    }
}

void FreeInstance(InputPlugInInstance* instance)
{
    // output is still null when the handshake was refused or no temporary file could be made.
    // Discard deletes the file from disk, so it must run while the reader still exists.
    if (instance->output)
        instance->output->Discard();
    delete instance;
}

}  // namespace

DRAVO_EXPORT void GetVersionNoticeInformation(char* notice)
{
    ipn::CopyToHostBuffer(notice, kInputPlugInPathBytes, RichString(3));
}

DRAVO_EXPORT int GetInputPlugInInputDataType(char* typeName, char* typeFilter, int* dataType)
{
    ipn::CopyToHostBuffer(typeName, kInputPlugInPathBytes, RichString(1));
    ipn::CopyToHostBuffer(typeFilter, kInputPlugInPathBytes, RichString(2));
    if (dataType != nullptr)
        *dataType = 0;
    return 0;
}

// Exported under its plain name: an ELF symbol cannot hold the '@' of the
// decorated name, which the linker reads as a version.
DRAVO_EXPORT void SetUserInterfaceLanguageType(unsigned long languageType)
{
    g_languageType = languageType;
}

DRAVO_EXPORT int GetInputPlugInParameterBufferSizeInBytes()
{
    return 1;
}

DRAVO_EXPORT void SetInputPlugInParametersToDefault(void*) {}
DRAVO_EXPORT void SetConcernedInterfaces(InputPlugInInstance*, void*) {}

DRAVO_EXPORT void SaveInputPlugInParametersToProfile(const void*, const char*, const char*) {}
DRAVO_EXPORT void RestoreInputPlugInParametersFromProfile(void*, const char*, const char*) {}

DRAVO_EXPORT void* SetEstimate(InputPlugInInstance*, void* estimator)
{
    g_estimator = static_cast<IProgressEstimator*>(estimator);
    return estimator;
}

DRAVO_EXPORT InputPlugInInstance* InitializeInputPlugIn(void* parameters, AuthenticateCallback authenticate,
                                                        int value, const char* sourcePath,
                                                        MessageCallback message)
{
    auto* instance = new InputPlugInInstance;
    instance->parameters = parameters;
    instance->authenticate = authenticate;
    instance->value = value;
    instance->sourcePath = sourcePath;
    instance->message = message;
    if (g_estimator != nullptr)
        instance->companion = g_estimator;
    // This code stands when the handshake is refused: nothing is printed, output stays null, and
    // the host sees the same detail text as for an unreadable file.
    int code = ipn::kRichFileUnreadable;
    // A null sourcePath has to be replaced here, because building a std::string from null is
    // undefined.
    if (ipn::AuthenticateHost(authenticate))
        code = ipn::PrintSourceToTemporaryFile(sourcePath != nullptr ? sourcePath : "", instance->companion,
                                               instance->output);
    if (code == 0)
        return instance;
    // If Word does not start, code 4000 selects text 8, and the message is text 4 followed
    // directly by text 8.
    if (message != nullptr)
        message((RichString(4) + RichString(DetailOf(code))).c_str(), kInputPlugInErrorKind);
    // The reader is set as soon as the temporary file exists, so a print that failed later still
    // has its file removed here.
    FreeInstance(instance);
    return nullptr;
}

DRAVO_EXPORT void SetUserFilePath(InputPlugInInstance* instance, const char* path)
{
    ipn::StoreUserFilePath(instance, path);
}

DRAVO_EXPORT void SetDefaultImagePath(InputPlugInInstance* instance, const char* path)
{
    ipn::StoreDefaultImagePath(instance, path);
}

DRAVO_EXPORT void SetPaperSizeInMM(InputPlugInInstance* instance, float widthMM, float heightMM)
{
    ipn::StorePaperSize(instance, widthMM, heightMM);
}

DRAVO_EXPORT int GetOutputDataFromInputPlugIn(InputPlugInInstance* instance, char* buffer, unsigned* size)
{
    return ipn::ReadOutputPiece(instance, buffer, size);
}

DRAVO_EXPORT void CloseInputPlugIn(InputPlugInInstance* instance)
{
    if (instance != nullptr)
        FreeInstance(instance);
}
