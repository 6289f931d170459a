#pragma once
// The port of the progress server, read alike by the job runner and the main
// program: the machine setting [HKLM\SOFTWARE\Korrind\Vemra Dravo\5.0\Progress]
// Port (1-65535), else 3000.
#include <cstdint>
#include <optional>

#include "jobrunner/ProgressRecords.h"
#include "platform/Registry.h"

inline constexpr char kProgressPortKey[] = "HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Progress";

inline uint16_t ProgressPort()
{
    std::optional<uint32_t> port = platform::RegistryReadDword(kProgressPortKey, "Port");
    return port && *port >= 1 && *port <= 65535 ? static_cast<uint16_t>(*port) : kDefaultProgressPort;
}
