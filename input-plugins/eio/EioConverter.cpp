// Finding EIOffice and running its Java runtime.
#include "EioConverter.h"

#include <cstring>
#include <optional>
#include <system_error>

#include "platform/Process.h"
#include "platform/Registry.h"

namespace ipn {

namespace {
constexpr char kEvermoreKey[] = "HKCR\\evermore";
constexpr size_t kFieldBytes = 259;
// The conversion of one document; a runtime that hangs is ended after it.
constexpr int kConverterLimitMs = 30 * 60 * 1000;
}  // namespace

void CEIOIntoPS::LocateEioffice(const std::string& pluginFolder)
{
    installFolder = platform::RegistryReadString(kEvermoreKey, "install_dir").value_or("");
    jreVersion = platform::RegistryReadString(kEvermoreKey, "jre_version").value_or("");
    while (installFolder.size() > 1 && installFolder.back() == '/')
        installFolder.pop_back();
    eiofficeJar = installFolder + "/EIOffice.jar";
    javaHome = installFolder + "/Jre";
    jvmLibrary = javaHome + "/bin/client/libjvm.so";
    // Byte by byte as text: 1.4.2 is below "1.5"; 1.5.0, 1.6 and 10 are not.
    const bool old = std::strcmp(jreVersion.c_str(), "1.5") < 0;
    converterJar = pluginFolder + (old ? "/EioInput.jar" : "/EioInput_New.jar");
}

std::vector<std::string> CEIOIntoPS::CommandFor(const std::string& source, const std::string& output) const
{
    const std::string javaw = javaHome + "/bin/javaw";
    for (const std::string* field : {&installFolder, &javaHome, &eiofficeJar, &converterJar, &javaw, &source, &output})
        if (field->size() > kFieldBytes)
            return {};
    return {javaw, "-noverify", "-classpath", converterJar + ":" + eiofficeJar, kEioMainClass, source, output,
            kZidPrinter};
}

bool CEIOIntoPS::RunEioConverter(const std::string& source, const std::string& output) const
{
    std::vector<std::string> argv = CommandFor(source, output);
    if (argv.empty() || installFolder.empty())
        return false;
    platform::ProcessOptions options;
    std::error_code ec;
    std::optional<int> status = platform::RunProcess(argv, options, kConverterLimitMs, ec);
    // The exit status is not looked at: an empty file is the host's empty PostScript.
    return status.has_value();
}

}  // namespace ipn
