#pragma once
// Test helper: switches the process to a locale whose decimal separator is a
// comma (de_DE.UTF-8), building it into a private folder with localedef when
// the system has none. Restores the "C" locale when destroyed.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

class CommaLocale
{
public:
    CommaLocale() { m_active = Activate(); }
    ~CommaLocale()
    {
        if (m_active)
            std::setlocale(LC_ALL, "C");
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool Active() const { return m_active; }

private:
    static constexpr const char* kName = "de_DE.UTF-8";

    static bool HasComma()
    {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        return std::string(text) == "1,5";
    }

    static bool Activate()
    {
        if (std::setlocale(LC_ALL, kName) && HasComma())
            return true;
        static const std::string built = Build();
        if (built.empty())
            return false;
        setenv("LOCPATH", built.c_str(), 1);
        const bool ok = std::setlocale(LC_ALL, kName) && HasComma();
        unsetenv("LOCPATH");
        if (!ok)
            std::setlocale(LC_ALL, "C");
        return ok;
    }

    // Builds the locale into a folder removed when the test program ends.
    static std::string Build()
    {
        if (!std::filesystem::exists("/usr/share/i18n/locales/de_DE"))
            return {};
        std::string folder = (std::filesystem::temp_directory_path() / "locale-XXXXXX").string();
        if (!mkdtemp(folder.data()))
            return {};
        static struct Cleanup {
            std::string path;
            ~Cleanup()
            {
                std::error_code ignored;
                std::filesystem::remove_all(path, ignored);
            }
        } cleanup{folder};
        const std::string command = "localedef -i de_DE -f UTF-8 '" + folder + "/" + kName + "' >/dev/null 2>&1";
        return std::system(command.c_str()) == 0 ? folder : std::string();
    }

    bool m_active;
};
