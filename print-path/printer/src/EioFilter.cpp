// The EIO filter: EIOffice's Java runtime with the suite's conversion
// program, which prints the document into the printer; no automation.
#include "EioFilter.h"

#include <sys/stat.h>

#include <optional>
#include <system_error>

#include "FileFilter.h"
#include "JobSettingsLibrary.h"
#include "platform/CodePage.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "printquir/PrintQUIR.h"

namespace printquir {

namespace {

// Prints a document by running an external Java program and waiting for it to end.
// CEIOFilter::Print reads the install folder from the registry, has BuildEioCommand make the
// command, refuses one that is too long, then starts the argument list and waits up to the time
// limit. A return of 1 does not prove that a book was made: RunPrintQUIR looks at the output file
// afterwards. The limit is process-wide, so a change reaches the prints that start waiting after
// it.
constexpr char kEvermoreKey[] = "HKCR\\evermore";
constexpr int kDefaultEioLimitMs = 30 * 60 * 1000;
int g_eioLimitMs = 0;

std::u16string Wide(const std::string& text)
{
    return platform::Utf8ToUtf16(text).value_or(u"");
}

// Holds no host objects, so the base's empty CloseHost and DropHost serve it, and the base's Meld
// merges nothing.
class CEIOFilter final : public IFileFilter {
public:
    int32_t Print(const std::u16string& output, int32_t first, int32_t last) override;
};

// The page range is left unused: the command has no place for it.
int32_t CEIOFilter::Print(const std::u16string& output, int32_t, int32_t)
{
    // A missing value becomes an empty folder, dealt with below. Trailing slashes go, but a lone
    // "/" stays: "/opt/eio//" gives "/opt/eio".
    std::string folder = platform::RegistryReadString(kEvermoreKey, "install_dir").value_or("");
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (estimator)
        DeclareSteps({EioStepWeight(source)}, true);
    // Only command.argv is run; command.line serves the length check. 511 units still pass, 512
    // are refused because the terminator needs one.
    const EioCommand command = BuildEioCommand(folder, PrinterLibraryFolder(), source, output, PrinterName());
    if (command.line.size() >= kEioCommandUnits) {
        // Never cut: a cut command would print another file or to another place.
        errorCode = kPrintCommandTooLong;
        return 0;
    }
    // Comes after the length check, so a command that is too long is reported even without an
    // installation. The 1 leaves no output behind, which RunPrintQUIR turns into kPrintFailed.
    if (folder.empty())
        return 1;
    std::error_code ec;
    std::optional<platform::ChildProcess> child = platform::ChildProcess::Start(command.argv, {}, ec);
    if (!child)
        return 1;
    // Zero and negative limits both give the default.
    const int limit = g_eioLimitMs > 0 ? g_eioLimitMs : kDefaultEioLimitMs;
    // The exit status is not looked at: the output tells. A program that ran
    // out of time is ended; what it left is no book.
    if (!child->Wait(limit)) {
        // The program is stopped before its output is removed, or it could write the file again.
        // The removal matters because RunPrintQUIR takes any output with content as a success,
        // even when Print returns 0.
        child->Stop(2000);
        RemoveFile(output);
        errorCode = kPrintFailed;
        return 0;
    }
    return 1;
}

}  // namespace

void SetEioTimeLimitMs(int ms)
{
    g_eioLimitMs = ms;
}

EioCommand BuildEioCommand(const std::string& eiofficeFolder, const std::string& printerFolder,
                           const std::u16string& source, const std::u16string& output, const std::u16string& printer)
{
    const std::string eiofficeJar = eiofficeFolder + "/EIOffice.jar";
    const std::string javaHome = eiofficeFolder + "/Jre";
    // PrinterLibraryFolder ends its result with a slash; it is trimmed here so that the jar's path
    // gets just one.
    std::string folder = printerFolder;
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    const std::string converter = folder + "/EIO2QUIR.jar";
    const std::string javaw = javaHome + "/bin/javaw";
    // Java searches the class path in order, so the converter's classes win over classes of the
    // same name in EIOffice.jar.
    const std::string classPath = converter + ":" + eiofficeJar;
    EioCommand command;
    // A text that cannot be converted becomes an empty argument instead of being left out, so the
    // later ones keep their positions.
    command.argv = {javaw,
                    "-noverify",
                    "-classpath",
                    classPath,
                    kEioMainClass,
                    platform::Utf16ToUtf8(source).value_or(""),
                    platform::Utf16ToUtf8(output).value_or(""),
                    platform::Utf16ToUtf8(printer).value_or("")};
    // Each argument quoted, as the runtime's command line holds them.
    std::u16string& line = command.line;
    auto quoted = [&line](const std::u16string& text) {
        line.push_back(u'"');
        line.append(text);
        line.push_back(u'"');
    };
    quoted(Wide(javaw));
    line.append(u" -noverify -classpath ");
    quoted(Wide(classPath));
    line.push_back(u' ');
    line.append(Wide(kEioMainClass));
    // Each of the three costs its length plus 3 units, for the space and two quotes; a source of
    // 100 units adds 103.
    for (const std::u16string* argument : {&source, &output, &printer}) {
        line.push_back(u' ');
        quoted(*argument);
    }
    return command;
}

float EioStepWeight(const std::u16string& source)
{
    struct stat info {};
    const std::string path = SystemPath(source);
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return 25.0f;
    const uint32_t size = static_cast<uint32_t>(static_cast<uint64_t>(info.st_size));
    // Whole division: 39999 bytes weigh 1, 40000 weigh 2 and 100000 weigh 3. An empty file still
    // weighs 1, so the step never has a weight of zero.
    return static_cast<float>(size / 40000u + 1u);
}

std::unique_ptr<IFileFilter> MakeEioFilter()
{
    return std::make_unique<CEIOFilter>();
}

}  // namespace printquir
