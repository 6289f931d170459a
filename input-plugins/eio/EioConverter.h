#pragma once
// EioInput's conversion: EIOffice's Java runtime runs the plug-in's
// converter jar with EIOffice's jar and prints the document to the printer
// "Korrind ZID Converter" into a file.
#include <string>
#include <vector>

namespace ipn {

class CEIOIntoPS {
public:
    // Reads [HKCR\evermore] install_dir and jre_version of the machine
    // settings and builds the paths; pluginFolder is the plug-in's folder.
    void LocateEioffice(const std::string& pluginFolder);
    // The program and its arguments; empty when a path would exceed its
    // 259-byte field (refused, never cut).
    std::vector<std::string> CommandFor(const std::string& source, const std::string& output) const;
    // Runs the converter to its end; false when the runtime cannot start or
    // does not end within its time.
    bool RunEioConverter(const std::string& source, const std::string& output) const;

    std::string installFolder, jvmLibrary, javaHome, eiofficeJar, converterJar, jreVersion;
};

inline constexpr char kEioMainClass[] = "com.korrind.eioinput.EioToPostScript";
inline constexpr char kZidPrinter[] = "Korrind ZID Converter";

}  // namespace ipn
