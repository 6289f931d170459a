#pragma once
// The EIO filter's command, apart for its tests.
#include <cstdint>
#include <string>
#include <vector>

namespace printquir {

inline constexpr char kEioMainClass[] = "eio2quir.Main";
// The command line's buffer: 512 units with the terminator.
inline constexpr size_t kEioCommandUnits = 512;

struct EioCommand {
    std::vector<std::string> argv;
    // The command line as one text (quoted arguments), whose length is bounded.
    std::u16string line;
};

// From the EIOffice folder, the document printer's folder, the source, the
// output and the printer name.
EioCommand BuildEioCommand(const std::string& eiofficeFolder, const std::string& printerFolder,
                           const std::u16string& source, const std::u16string& output, const std::u16string& printer);
// The single step's weight: a step per 40000 bytes of the source and one, 25
// when it cannot be read.
float EioStepWeight(const std::u16string& source);
// How long the Java program may run (a test sets less; 0 gives the default).
void SetEioTimeLimitMs(int ms);

}  // namespace printquir
