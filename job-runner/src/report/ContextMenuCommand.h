#pragma once
#include <cstdint>
#include <string_view>

namespace jobrunner {

// How long the runner waits for the main program to take a connection.
inline constexpr int kProgressConnectTimeoutMs = 2000;

// Forwards a command line to the main program: connects to the progress
// port and sends 0xBE, the text in the ANSI code page and one zero byte.
// False when the main program could not be reached or took nothing.
bool SendContextMenuCommand(std::u16string_view text, uint16_t port);

}  // namespace jobrunner
