#pragma once
// The print progress message: one progress record (2096 bytes and 2098 zero
// bytes, dwData 0x10001) to the tray's channel "VemDravoTray", or for job
// ids 20000-29999 to the main window's "Vemra Dravo".
#include <cstdint>

namespace printcap {

inline constexpr char16_t kTrayTitle[] = u"VemDravoTray";
inline constexpr char16_t kMainWindowTitle[] = u"Vemra Dravo";
inline constexpr uint64_t kPrintProgressData = 0x10001;
inline constexpr uint32_t kPrintProgressBytes = 4194;
inline constexpr int32_t kPrintMessageInfo = 7;
// A receiver that does not answer within this time loses the record.
inline constexpr int kPrintProgressTimeoutMs = 5000;

// Sends one record of message type `type` (7 for an informational text) with
// the text (null: none) as its message; nothing is sent without a receiver.
// True when the receiver answered.
bool SendPrintProgress(const char16_t* text, int32_t jobId, int32_t type = kPrintMessageInfo);

}  // namespace printcap
