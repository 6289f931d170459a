/*
 * Passes messages and events from a running conversion to the caller's callbacks, and gathers
 * unsupported source features until they are reported. Features enter a process-wide set through
 * NoteUnsupportedFeature; ReportUnsupportedFeatures sends them as table messages and empties the
 * set. Creating a holder empties it too, so features noted before that are lost.
 */
#include "core/ConvertCallbacks.h"

#include <set>

#include "mesloc/Mesloc.h"

namespace {

std::set<int32_t>& UnsupportedFeatures()
{
    // An ordered set, so a feature met many times is reported once and in ascending order.
    static std::set<int32_t> features;
    return features;
}

ConvertCallbacks* g_processCallbacks = nullptr;

constexpr int32_t kFeatureKinds = 5;

}  // namespace

ConvertCallbacks::ConvertCallbacks()
{
    UnsupportedFeatures().clear();
}

void ConvertCallbacks::SetUserValues(int32_t userValue1, int32_t userValue2)
{
    UserValue1 = userValue1;
    UserValue2 = userValue2;
}

void ConvertCallbacks::SetCallbacks(ConvertMessageCallback message, ConvertEventCallback event)
{
    MessageCallback = message;
    EventCallback = event;
}

void ConvertCallbacks::ReportMessage(const char* text, int32_t kind, const char16_t* extra) const
{
    if (MessageCallback != nullptr)
        MessageCallback(text, kind, UserValue1, UserValue2, extra);
}

void ConvertCallbacks::ReportTableMessage(int32_t index, int32_t kind) const
{
    ReportMessage(MessageText(index), kind, nullptr);
}

void ConvertCallbacks::SendEvent(const void* record) const
{
    if (EventCallback != nullptr)
        EventCallback(record);
}

void ConvertCallbacks::SendPageEvent(int32_t pageNumber) const
{
    // The record lives on this stack frame, so a callback that needs it later must copy it; the
    // braces zero the fields not set here.
    PageEvent event{};
    event.EventKind = 1;
    event.PageNumber = pageNumber;
    SendEvent(&event);
}

void ConvertCallbacks::ReportUnsupportedFeatures() const
{
    auto& features = UnsupportedFeatures();
    // Kinds outside 0 to 4 are dropped unreported; kind 2 gives message 245 + 2 = 247.
    for (int32_t kind : features)
        if (kind >= 0 && kind < kFeatureKinds)
            ReportTableMessage(kMsgFirstUnsupportedFeature + kind, QUIR_MESSAGE_WARNING);
    features.clear();
}

void NoteUnsupportedFeature(int32_t kind)
{
    try {
        UnsupportedFeatures().insert(kind);
    } catch (...) {
        // A feature that cannot be noted is only left out of the report.
    }
}

ConvertCallbacks* GetProcessCallbacks()
{
    return g_processCallbacks;
}

void SetProcessCallbacks(ConvertCallbacks* callbacks)
{
    // The pointer is not owned: replace or clear it before the holder is destroyed, or
    // GetProcessCallbacks returns a dangling one.
    g_processCallbacks = callbacks;
}

const char* MessageText(int32_t index)
{
    return LoadMultiLanguageString(index);
}

int32_t QueryDocumentPassword()
{
    if (g_processCallbacks != nullptr)
        g_processCallbacks->ReportTableMessage(kMsgEncrypted, QUIR_MESSAGE_ERROR);
    return 0;
}
