#pragma once
// Per-user folders for template tests, with the independent INI reader.
#include <map>
#include <string>

#include "EnvFixture.h"

class TemplateFixture : public EnvFixture
{
protected:
    void SetUp() override;
    std::string UserTemplate(const std::string& fileName) { return UserFolder() + "ParamTPL/" + fileName; }
    void SetLanguage(bool english);
    // The file read by configparser from GBK: "Section|Key" -> value.
    std::map<std::string, std::string> ReadWithPython(const std::string& path);
};
