#pragma once
#include <string>

namespace jobdeck {

// The user's private temporary folder (UTF-8, ending in '/'), created with
// mode 0700 when missing; empty when it cannot be had safely.
std::string PrivateTempFolder();

}  // namespace jobdeck
