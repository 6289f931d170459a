#pragma once
// The plain C interface of the PostScript input plug-ins (RasterInput.ipn,
// RichInput.ipn, EioInput.ipn), as an outside host sees it. A host loads a
// plug-in, asks what it accepts, keeps its parameter buffer, calls
// InitializeInputPlugIn (which runs the whole conversion) and then pulls the
// PostScript with GetOutputDataFromInputPlugIn until it returns non-zero.
#include <cstddef>
#include <cstdint>

extern "C" {

// The host's answer to the handshake: it enciphers the challenge with the
// shared key and mask (see HostHandshake.h) into answer and sets *answerSize.
typedef int (*AuthenticateCallback)(const void* challenge, int challengeSize, void* answer, int* answerSize);
// The host's message sink: text in the ANSI code page; the plug-ins send only
// kind 3 (an error).
typedef int (*MessageCallback)(const char* text, int kind);

struct InputPlugInInstance;

inline constexpr int kInputPlugInErrorKind = 3;
inline constexpr int kInputPlugInPathBytes = 260;
inline constexpr int kRasterInputParameterBytes = 272;

// The parameter buffer of RasterInput, kept by the host.
struct RasterInputParameters {
    float paperWidthMM;
    float paperHeightMM;
    char defaultImagePath[260];
    int32_t method;  // non-zero: streamed level-2 EPS; 0: buffered page
};
static_assert(sizeof(RasterInputParameters) == kRasterInputParameterBytes);
static_assert(offsetof(RasterInputParameters, method) == 268);

typedef void (*GetVersionNoticeInformationFn)(char* notice);
typedef int (*GetInputPlugInInputDataTypeFn)(char* typeName, char* typeFilter, int* dataType);
typedef void (*SetUserInterfaceLanguageTypeFn)(unsigned long languageType);
typedef int (*GetInputPlugInParameterBufferSizeInBytesFn)();
typedef void (*SetInputPlugInParametersToDefaultFn)(void* parameters);
typedef void (*SetupInputPlugInFn)(void* parameters);
typedef void (*SaveInputPlugInParametersToProfileFn)(const void* parameters, const char* profilePath,
                                                     const char* section);
typedef void (*RestoreInputPlugInParametersFromProfileFn)(void* parameters, const char* profilePath,
                                                          const char* section);
typedef void* (*SetEstimateFn)(InputPlugInInstance* ignored, void* estimator);
typedef InputPlugInInstance* (*InitializeInputPlugInFn)(void* parameters, AuthenticateCallback authenticate,
                                                        int value, const char* sourcePath,
                                                        MessageCallback message);
typedef void (*SetUserFilePathFn)(InputPlugInInstance* instance, const char* path);
typedef void (*SetDefaultImagePathFn)(InputPlugInInstance* instance, const char* path);
typedef void (*SetPaperSizeInMMFn)(InputPlugInInstance* instance, float widthMM, float heightMM);
typedef void (*SetConcernedInterfacesFn)(InputPlugInInstance* instance, void* interfaces);
typedef int (*GetOutputDataFromInputPlugInFn)(InputPlugInInstance* instance, char* buffer, unsigned* size);
typedef void (*CloseInputPlugInFn)(InputPlugInInstance* instance);

}  // extern "C"
