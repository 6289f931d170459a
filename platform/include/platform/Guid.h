#pragma once
// Random GUIDs (version 4), held as the 16 bytes of the GUID record in
// memory: a little-endian 32-bit field, two little-endian 16-bit fields,
// then eight bytes.
#include <cstdint>
#include <string>

namespace platform {

// Fills out with 16 bytes from the kernel's random generator, marked as a
// version-4 GUID. False, out unchanged, when the generator fails.
bool NewGuid(uint8_t out[16]);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case, the three first fields
// read as the numbers they hold.
std::string GuidToText(const uint8_t guid[16]);

}  // namespace platform
