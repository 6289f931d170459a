/*
 * Rebuilds a directory tree on disk and returns its root, for a benchmark to hand to child
 * processes through environment variables or arguments. Each call wipes the tree of that name
 * first, so no process may still be reading it. Every file is closed before the return, so a child
 * started afterwards sees complete contents.
 */
#pragma once
// A per-user data folder for the template benchmarks: `count` user templates
// of the three kinds in ParamTPL, the English interface, an empty registry
// file, and read.py, the python3 configparser loop that reads the same two
// keys of each template.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace bench {

// <TMPDIR>/<name>, made again.
inline std::string MakeUserTemplateFolder(const std::string& name, int count)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name;
    // Without this, templates left by an earlier run with a larger count would stay in ParamTPL
    // and be read too. A folder that does not exist is no error here.
    std::filesystem::remove_all(folder);
    const std::string data = folder + "/config/Korrind/Vemra Dravo/5.0/";
    std::filesystem::create_directories(data + "ParamTPL");
    std::filesystem::create_directories(data + "Sysdata");
    std::ofstream(data + "Sysdata/SysParam.ini") << "[LanguageVersion]\r\nLanguage=ENU\r\n";
    std::ofstream(folder + "/registry.ini") << "";
    for (int i = 0; i < count; ++i) {
        std::ofstream out(data + "ParamTPL/Template " + std::to_string(i) + ".tplx", std::ios::binary);
        // The kind cycles through 1, 2, 3: Template 0 gets 1, Template 2 gets 3 and Template 7
        // gets 7 % 3 + 1 = 2.
        out << "[GeneralInformation]\r\nQUIRFileType=" << (i % 3 + 1) << "\r\nEmbeddedTTFFontCount=0\r\n"
            << "OutputMode=0\r\nParameterTemplateName=Template " << i << "\r\nSubstituteFontCount=0\r\n"
            << "UsedInputPlugInCount=3\r\n[JobOptionGeneral]\r\nPageSizeWidth=210\r\nPageSizeHeight=297\r\n"
            << "[JobOptionImage]\r\nColorImageResolution=150\r\n[InputPlugIn0]\r\nName=Txt2PS\r\n"
            << "FONTSIZE=10.5\r\nFONTLAYER=2\r\n[NormalInformation]\r\nQUIRVersion=2\r\nTXTSac=TRUE\r\n";
    }
    // With strict=False a repeated section or key does not raise, and optionxform = str keeps the
    // case of key names, which configparser would otherwise lower.
    std::ofstream(folder + "/read.py") << "import configparser, glob, sys\n"
                                          "n = 0\n"
                                          "for path in sorted(glob.glob(sys.argv[1] + '/*.tplx')):\n"
                                          "    c = configparser.RawConfigParser(strict=False)\n"
                                          "    c.optionxform = str\n"
                                          "    with open(path, encoding='gbk') as f:\n"
                                          "        c.read_file(f)\n"
                                          "    c.get('GeneralInformation', 'ParameterTemplateName')\n"
                                          "    c.get('GeneralInformation', 'QUIRFileType')\n"
                                          "    n += 1\n"
                                          "print(n)\n";
    return folder;
}

}  // namespace bench
