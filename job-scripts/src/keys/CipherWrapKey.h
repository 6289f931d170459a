#pragma once
// Decoding of a script's key through the CipherWrap library, loaded by name
// from the folder of JobDeck itself and kept loaded.
#include <string>

#include "jobdeck/JobRecords.h"

namespace jobdeck {

inline constexpr char kCipherWrapLibrary[] = "libCipherWrap.so";

// Path of CipherWrap beside this library.
std::string CipherWrapPath();

// Decodes the key text (ANSI) into job->KeyData and job->KeyLength through the
// library at libraryPath. A library that cannot be loaded leaves both as they
// were; one without "MYBase64Decode" gives KeyLength 0 and a zero-byte KeyData.
void DecodeKeyText(const std::string& libraryPath, const std::string& keyText, JobParamEx* job);

}  // namespace jobdeck
