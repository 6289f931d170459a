/*
 * Prepares a user folder with a Chinese language setting and silenced message boxes, and reads INI
 * files back through an external parser so that results do not depend on the code under test.
 */
#include "TemplateFixture.h"

#include <sstream>

#include "settings_env/MessageBox.h"

void TemplateFixture::SetUp()
{
    EnvFixture::SetUp();
    UserFolder();
    SetLanguage(false);
    SetMessageBoxHandler([](void*, const std::u16string&, const std::u16string&, MessageBoxIcon) {});
}

void TemplateFixture::SetLanguage(bool english)
{
    WriteFile(UserFolder() + "Sysdata/SysParam.ini",
              std::string("[LanguageVersion]\r\nLanguage=") + (english ? "ENU" : "CHS") + "\r\n");
}

std::map<std::string, std::string> TemplateFixture::ReadWithPython(const std::string& path)
{
    std::map<std::string, std::string> values;
    int status = -1;
    std::string out = DumpGbkIni(path, &status);
    EXPECT_EQ(status, 0) << path;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        // Splits at the second bar: "S|K|a|b" gives key "S|K" and value "a|b".
        std::size_t bar = line.find('|', line.find('|') + 1);
        values[line.substr(0, bar)] = line.substr(bar + 1);
    }
    return values;
}
