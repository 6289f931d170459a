#pragma once
// The one spelling of every folder name the system builds paths from. The
// file system is case-sensitive: use these, never a differently cased copy.

namespace platform {

inline constexpr char kSysdataFolder[] = "Sysdata";
inline constexpr char kParamTplFolder[] = "ParamTPL";
inline constexpr char kResourceFolder[] = "Resource";

// Per-user data: <config home>/Korrind/Vemra Dravo/5.0.
inline constexpr char kVendorFolder[] = "Korrind";
inline constexpr char kProductFolder[] = "Vemra Dravo";
inline constexpr char kVersionFolder[] = "5.0";

// Private temporary folder: <runtime dir>/Dravo or <tmp>/Dravo-<uid>.
inline constexpr char kTempFolder[] = "Dravo";
// Below it: the sockets of the local message channel (MessageChannel.h).
inline constexpr char kMessageChannelFolder[] = "Channels";

}  // namespace platform
