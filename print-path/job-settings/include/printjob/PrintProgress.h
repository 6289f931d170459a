#pragma once
// The print progress message: one progress record (2096 bytes and 2098 zero
// bytes, dwData 0x10001) to the tray's channel "VemDravoTray", or for job
// ids 20000-29999 to the main window's "Vemra Dravo".
#include <cstdint>

namespace printjob {

inline constexpr char16_t kTrayTitle[] = u"VemDravoTray";
inline constexpr char16_t kMainWindowTitle[] = u"Vemra Dravo";
inline constexpr uint64_t kPrintProgressData = 0x10001;
inline constexpr uint32_t kPrintProgressBytes = 4194;
inline constexpr int32_t kPrintMessageInfo = 7;
// A receiver that does not answer within this time loses the record.
inline constexpr int kPrintProgressTimeoutMs = 5000;

// Message types of the print path's records.
inline constexpr int32_t kPrintMessagePage = 1;
inline constexpr int32_t kPrintMessageDone = 2;
inline constexpr int32_t kPrintMessageStopped = 5;

// Sends one record of message type `type` (7 for an informational text) with
// the text (null: none; read up to 260 units, cut to 259) as its message and
// `value` as its progress; nothing is sent without a receiver. True when the
// receiver answered in time.
bool SendPrintProgress(const char16_t* text, int32_t jobId, int32_t type = kPrintMessageInfo, int32_t value = 0);

}  // namespace printjob
