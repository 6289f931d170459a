// The exports of EioInput.ipn.
#include <dlfcn.h>

#include <cstring>
#include <string>

#include "../common/HostHandshake.h"
#include "../common/PlugInText.h"
#include "../common/PrintPlugInCalls.h"
#include "../common/PsTempFile.h"
#include "EioConverter.h"
#include "input-plugins/InputPlugIn.h"
#include "platform/Export.h"

// Implements the plug-in's C interface for EIO documents. InitializeInputPlugIn does the whole
// conversion in one call: it checks the host by the handshake, locates EIOffice, runs the
// converter into a temporary file and opens that file for reading. The instance it returns owns
// the converter and the reader; GetOutputDataFromInputPlugIn hands the file out piece by piece,
// and CloseInputPlugIn frees the instance and removes the file. Paper size and paths set on the
// instance come after the conversion and are only stored.
struct InputPlugInInstance {
    float paperWidthMM = 210;
    float paperHeightMM = 297;
    char defaultImagePath[kInputPlugInPathBytes] = {};
    char userFilePath[kInputPlugInPathBytes] = {};
    void* parameters = nullptr;
    ipn::CFileMapping* output = nullptr;
    AuthenticateCallback authenticate = nullptr;
    int value = 0;
    const char* sourcePath = nullptr;
    MessageCallback message = nullptr;
    ipn::CEIOIntoPS* companion = nullptr;
};

namespace {

unsigned long g_languageType = 0;

struct EioText {
    const char* english;
    const char* chinese;
};
// EioString numbers these from 1, so the order is fixed: 1 and 2 describe the data type, 3 is the
// version notice, 4 opens an error message and the rest name its cause.
constexpr EioText kEioTexts[] = {
    {"EIO Data Type", "EIO 文件"},
    {"*.EIO", "*.eio"},
    {"EioInput 1.00 - EIO input plug-in, Korrind Vemra Dravo", "EioInput 1.00 - EIO 输入插件，Korrind Vemra Dravo"},
    {"EIO2ZID SubSyster Error", "EIO转换为ZID子系统发生错误："},
    {"ZID Converter Printer Error", "ZID Converter打印机调用失败"},
    {"Start EIO Application Error", "EIO应用程序启动失败"},
    {"File I/O Error", "文件读写错误"},
};

std::string EioString(int id)
{
    // The table has seven entries, so ids 1 to 7 are valid; others give an empty text.
    if (id < 1 || id > static_cast<int>(std::size(kEioTexts)))
        return {};
    unsigned language = ipn::UserLanguageId();
    const EioText& text = kEioTexts[id - 1];
    // Both Chinese language ids share the one Chinese column.
    return ipn::ToAnsi(language == 2052 || language == 1028 ? text.chinese : text.english);
}

std::string PlugInFolder()
{
    Dl_info info{};
    // The address of a function in this library leads dladdr to the file the library was loaded
    // from. LocateEioffice needs that folder because it expects the converter jar beside the
    // plug-in.
    if (dladdr(reinterpret_cast<void*>(&PlugInFolder), &info) == 0 || info.dli_fname == nullptr)
        return ".";
    std::string path = info.dli_fname;
    size_t slash = path.find_last_of('/');
    // "/opt/ipn/EioInput.ipn" gives "/opt/ipn"; a name without a slash gives the current folder.
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// -1: the runtime or the temporary file failed.
int ConvertEioToTemporaryFile(InputPlugInInstance* instance)
{
    std::string temp = ipn::CreatePsTempFile("u25");
    if (instance->companion == nullptr || temp.empty())
        return -1;
    auto* reader = new ipn::CFileMapping(temp);
    // Stored before the converter runs, so that Free finds the reader and removes the temporary
    // file even when the conversion fails.
    instance->output = reader;
    if (!instance->companion->RunEioConverter(instance->sourcePath != nullptr ? instance->sourcePath : "", temp))
        return -1;
    // Opened only once the converter has ended, since Open takes the file's length at that moment.
    return reader->Open() ? 0 : -1;
}

void Free(InputPlugInInstance* instance)
{
    // Discard must come before the delete, because the destructor closes the file but leaves it on
    // disk.
    if (instance->output != nullptr)
        instance->output->Discard();
    delete instance->output;
    delete instance->companion;
    delete instance;
}

}  // namespace

DRAVO_EXPORT void GetVersionNoticeInformation(char* notice)
{
    ipn::CopyToHostBuffer(notice, kInputPlugInPathBytes, EioString(3));
}

DRAVO_EXPORT int GetInputPlugInInputDataType(char* typeName, char* typeFilter, int* dataType)
{
    ipn::CopyToHostBuffer(typeName, kInputPlugInPathBytes, EioString(1));
    ipn::CopyToHostBuffer(typeFilter, kInputPlugInPathBytes, EioString(2));
    // The host may pass null for dataType; the two text buffers get the same check in
    // CopyToHostBuffer.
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
    // The plug-in keeps nothing in the parameter buffer: the functions below that take it are
    // empty.
    return 1;
}

DRAVO_EXPORT void SetInputPlugInParametersToDefault(void*) {}
DRAVO_EXPORT void SetConcernedInterfaces(InputPlugInInstance*, void*) {}
DRAVO_EXPORT void SaveInputPlugInParametersToProfile(const void*, const char*, const char*) {}
DRAVO_EXPORT void RestoreInputPlugInParametersFromProfile(void*, const char*, const char*) {}

DRAVO_EXPORT InputPlugInInstance* InitializeInputPlugIn(void* parameters, AuthenticateCallback authenticate,
                                                        int value, const char* sourcePath,
                                                        MessageCallback message)
{
    auto* instance = new InputPlugInInstance;
    instance->parameters = parameters;
    instance->authenticate = authenticate;
    instance->value = value;
    // Only the pointer is kept. The converter reads the path during this call, and nothing here
    // reads it later.
    instance->sourcePath = sourcePath;
    instance->message = message;
    // Stays -1 when the handshake fails, so a refused host gets the same message as a failed
    // conversion: text 4 followed by text 6.
    int code = -1;
    if (ipn::AuthenticateHost(authenticate)) {
        instance->companion = new ipn::CEIOIntoPS;
        instance->companion->LocateEioffice(PlugInFolder());
        code = ConvertEioToTemporaryFile(instance);
    }
    if (code == 0)
        return instance;
    if (message != nullptr) {
        std::string text = EioString(4);
        if (code == -1)
            text += EioString(6);
        else if (code == -2)
            text += EioString(5);
        else if (code == -3)
            text += EioString(7);
        // The text belongs to a local string, so the host must copy it if it wants to keep it
        // after the callback returns.
        message(text.c_str(), kInputPlugInErrorKind);
    }
    // The host receives null and has nothing to close, so the half-built instance and its
    // temporary file must go here.
    Free(instance);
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
        Free(instance);
}
