#pragma once
// ConvertCallbacks: the caller's message and event callbacks with their
// user values. The entry keeps one process-wide holder for the length of a
// conversion; each engine has one more of its own. Null callbacks, or no
// holder at all, silence the channel.
//
// The process-wide set of unsupported source features (0 shadings,
// 1 patterns, 2 actions, 3 functions, 4 render modes) is filled by the PDF
// engine and reported at the end of a PDF conversion; creating a holder
// empties it. One conversion at a time per process: nothing here locks.
#include <cstdint>

#include "quircore/ConvertParams.h"

class ConvertCallbacks
{
public:
    // Empties the process-wide set of unsupported features.
    ConvertCallbacks();

    void SetUserValues(int32_t userValue1, int32_t userValue2);
    void SetCallbacks(ConvertMessageCallback message, ConvertEventCallback event);

    // MessageCallback(text, kind, UserValue1, UserValue2, extra) when set.
    void ReportMessage(const char* text, int32_t kind, const char16_t* extra = nullptr) const;
    // Message `index` of the message table in the current language.
    void ReportTableMessage(int32_t index, int32_t kind) const;
    // EventCallback(record) when set.
    void SendEvent(const void* record) const;
    // A PageEvent for the finished output page.
    void SendPageEvent(int32_t pageNumber) const;
    // Messages 245 + kind (kind 2) for each noted feature in ascending
    // order, then empties the set.
    void ReportUnsupportedFeatures() const;

    int32_t UserValue1 = 0;
    int32_t UserValue2 = 0;
    ConvertMessageCallback MessageCallback = nullptr;
    ConvertEventCallback EventCallback = nullptr;
};

// Notes a feature of the source that the conversion leaves out.
void NoteUnsupportedFeature(int32_t kind);

// The holder of the running conversion, or null outside one (or when it
// could not be made).
ConvertCallbacks* GetProcessCallbacks();
void SetProcessCallbacks(ConvertCallbacks* callbacks);

// The password query handed to the PDF kernel: reports message 237 (kind 3)
// through the process-wide holder and answers 0, no password.
int32_t QueryDocumentPassword();

// The text of message `index` of the message table in the current language.
const char* MessageText(int32_t index);

// Message numbers the core sends.
inline constexpr int32_t kMsgEncrypted = 237;
inline constexpr int32_t kMsgEmptyResult = 238;
inline constexpr int32_t kMsgSaving = 239;
inline constexpr int32_t kMsgFirstUnsupportedFeature = 245;
