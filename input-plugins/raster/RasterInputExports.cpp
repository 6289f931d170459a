// The exports of RasterInput.ipn.
#include <cstring>
#include <string>

#include "../common/HostHandshake.h"
#include "../common/PlugInText.h"
#include "Jpg2PSConverter.h"
#include "RasterProfile.h"
#include "RasterSetupDialog.h"
#include "RasterStrings.h"
#include "input-plugins/InputPlugIn.h"
#include "platform/Export.h"

struct InputPlugInInstance {
    char typeName[kInputPlugInPathBytes] = {};
    char typeFilter[kInputPlugInPathBytes] = {};
    int dataType = 0;
    char versionNotice[kInputPlugInPathBytes] = {};
    RasterInputParameters* parameters = nullptr;
    ipn::Jpg2PSConverter* output = nullptr;
    AuthenticateCallback authenticate = nullptr;
    int value = 0;
    const char* sourcePath = nullptr;
    MessageCallback message = nullptr;
};

namespace {

// Process-wide: one conversion at a time per process, as the host calls.
int g_conversionMethod = 1;
unsigned g_languageType = 1033;

void SendError(MessageCallback message, const std::string& text)
{
    if (message != nullptr)
        message(text.c_str(), kInputPlugInErrorKind);
}

}  // namespace

DRAVO_EXPORT ipn::Jpg2PSConverter* CreateJpg2PS(AuthenticateCallback authenticate, const char* path)
{
    if (!ipn::AuthenticateHost(authenticate))
        return nullptr;
    auto* converter = new ipn::Jpg2PSConverter(g_conversionMethod);
    if (!converter->PrepareConversion(path)) {
        delete converter;
        return nullptr;
    }
    return converter;
}

DRAVO_EXPORT unsigned GetConvertedData(ipn::Jpg2PSConverter* converter, char* buffer, unsigned* size)
{
    if (converter == nullptr) {
        if (size != nullptr)
            *size = 0;
        return 1;
    }
    return converter->ReadConvertedData(buffer, size);
}

DRAVO_EXPORT void Destroy(ipn::Jpg2PSConverter* converter)
{
    delete converter;
}

DRAVO_EXPORT void GetVersionNoticeInformation(char* notice)
{
    ipn::CopyToHostBuffer(notice, kInputPlugInPathBytes, ipn::RasterString(3));
}

DRAVO_EXPORT int GetInputPlugInInputDataType(char* typeName, char* typeFilter, int* dataType)
{
    ipn::CopyToHostBuffer(typeName, kInputPlugInPathBytes, ipn::RasterString(1));
    ipn::CopyToHostBuffer(typeFilter, kInputPlugInPathBytes, ipn::RasterString(2));
    if (dataType != nullptr)
        *dataType = 0;
    return 0;
}

DRAVO_EXPORT void SetUserInterfaceLanguageType(unsigned long languageType)
{
    g_languageType = static_cast<unsigned>(languageType & 0xFFFF);
}

DRAVO_EXPORT int GetInputPlugInParameterBufferSizeInBytes()
{
    return kRasterInputParameterBytes;
}

DRAVO_EXPORT void SetInputPlugInParametersToDefault(void* parameters)
{
    if (parameters == nullptr)
        return;
    auto* p = static_cast<RasterInputParameters*>(parameters);
    std::memset(p, 0, sizeof *p);
    p->method = 1;
}

// The setup dialog, modal; the buffer changes only on OK.
DRAVO_EXPORT void SetupInputPlugIn(void* parameters)
{
    ipn::RunSetup(parameters, ipn::AskSetupPerson);
}

DRAVO_EXPORT void SaveInputPlugInParametersToProfile(const void* parameters, const char* profilePath,
                                                     const char* section)
{
    if (parameters != nullptr)
        ipn::SaveMethodToProfile(static_cast<const RasterInputParameters*>(parameters)->method, profilePath, section);
}

DRAVO_EXPORT void RestoreInputPlugInParametersFromProfile(void* parameters, const char* profilePath,
                                                          const char* section)
{
    if (parameters != nullptr) {
        auto* p = static_cast<RasterInputParameters*>(parameters);
        p->method = ipn::RestoreMethodFromProfile(p->method, profilePath, section);
    }
}

DRAVO_EXPORT InputPlugInInstance* InitializeInputPlugIn(void* parameters, AuthenticateCallback authenticate,
                                                        int value, const char* sourcePath,
                                                        MessageCallback message)
{
    auto* instance = new InputPlugInInstance;
    instance->parameters = static_cast<RasterInputParameters*>(parameters);
    instance->authenticate = authenticate;
    instance->value = value;
    instance->sourcePath = sourcePath;
    instance->message = message;
    ipn::CopyToHostBuffer(instance->typeName, sizeof instance->typeName, ipn::RasterString(1));
    ipn::CopyToHostBuffer(instance->typeFilter, sizeof instance->typeFilter, ipn::RasterString(2));
    ipn::CopyToHostBuffer(instance->versionNotice, sizeof instance->versionNotice, ipn::RasterString(3));
    if (!ipn::AuthenticateHost(authenticate)) {
        SendError(message, ipn::RasterString(5));
        delete instance;
        return nullptr;
    }
    if (instance->parameters != nullptr)
        g_conversionMethod = instance->parameters->method;
    instance->output = instance->parameters != nullptr ? CreateJpg2PS(authenticate, sourcePath) : nullptr;
    if (instance->output == nullptr) {
        SendError(message, ipn::RasterString(4));
        delete instance;
        return nullptr;
    }
    return instance;
}

DRAVO_EXPORT void SetUserFilePath(InputPlugInInstance*, const char*) {}

DRAVO_EXPORT void SetDefaultImagePath(InputPlugInInstance* instance, const char* path)
{
    if (instance != nullptr && instance->parameters != nullptr && path != nullptr)
        ipn::CopyToHostBuffer(instance->parameters->defaultImagePath, sizeof instance->parameters->defaultImagePath,
                              path);
}

DRAVO_EXPORT void SetPaperSizeInMM(InputPlugInInstance* instance, float widthMM, float heightMM)
{
    if (instance == nullptr || instance->parameters == nullptr)
        return;
    instance->parameters->paperWidthMM = widthMM;
    instance->parameters->paperHeightMM = heightMM;
    if (instance->output != nullptr && !instance->output->PrepareConversion(instance->sourcePath)) {
        delete instance->output;
        instance->output = nullptr;
    }
}

DRAVO_EXPORT void SetConcernedInterfaces(InputPlugInInstance*, void*) {}

DRAVO_EXPORT int GetOutputDataFromInputPlugIn(InputPlugInInstance* instance, char* buffer, unsigned* size)
{
    if (instance == nullptr || size == nullptr)
        return -1;
    if (instance->output == nullptr) {
        std::string text = instance->sourcePath != nullptr ? instance->sourcePath : "";
        SendError(instance->message, text + ipn::RasterString(4));
        *size = 0;
        return -1;
    }
    return static_cast<int>(instance->output->ReadConvertedData(buffer, size));
}

DRAVO_EXPORT void CloseInputPlugIn(InputPlugInInstance* instance)
{
    if (instance == nullptr)
        return;
    delete instance->output;
    delete instance;
}
