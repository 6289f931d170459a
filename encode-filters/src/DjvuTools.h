#pragma once
// DjVuLibre's encoders (c44, cjb2 of djvulibre-bin) run as child processes
// over files in a private temporary folder of their own.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace pixelcodec {

// The settings key and its values: the folder of the encoder programs
// (default /usr/bin) and the time limit of one run in seconds (default 120).
inline constexpr const char* kDjvuSettingsKey = "PixelCodec";
inline constexpr const char* kDjvuToolFolderValue = "DjVuToolFolder";
inline constexpr const char* kDjvuToolSecondsValue = "DjVuToolSeconds";
inline constexpr const char* kDjvuDefaultToolFolder = "/usr/bin";
inline constexpr uint32_t kDjvuDefaultToolSeconds = 120;

// Writes `input` as `inputName` into a fresh owned temporary folder, runs
// the tool `tool` with `arguments` followed by the input and output paths,
// and reads the DjVu file it wrote. False when the folder, the run (a
// failure, a hang past the limit) or the file (missing, not a DjVu file)
// fails. The folder is removed before this returns.
bool RunDjvuEncoder(const std::string& tool, const std::vector<std::string>& arguments, const std::string& inputName,
                    const std::vector<uint8_t>& input, std::vector<uint8_t>& output);

}  // namespace pixelcodec
