// Loads libDravoUI.so and runs one of its dialogs for the GUI tests, printing
// the record or values it hands back on stdout.
//   word <lib> a b c d | office <lib> value name | autoconvert <lib> quir move type...
//   quir <lib> user admin p1..p8 | zid <lib> user admin p1..p4 random
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <vector>

#include "dravoui/DravoUI.h"

namespace {

// Ends the process with status 3 when the export is missing, so callers use the result unchecked.
// T has to match the export's real signature, because the cast can't verify it.
template <typename T>
T Lookup(void* library, const char* name)
{
    void* symbol = ::dlsym(library, name);
    if (!symbol) {
        std::fprintf(stderr, "missing %s\n", name);
        std::exit(3);
    }
    return reinterpret_cast<T>(symbol);
}

std::u16string Widen(const char* text)
{
    // Each byte becomes one unit, with no UTF-8 decoding. The step through unsigned char stops
    // sign extension: where char is signed, byte 0xE9 would otherwise become 0xFFE9.
    std::u16string out;
    for (const char* c = text; *c; ++c)
        out += static_cast<char16_t>(static_cast<unsigned char>(*c));
    return out;
}

std::string Narrow(const char16_t* text)
{
    // Units from 0x80 up print as '?', which keeps the output plain ASCII; a surrogate pair gives
    // two of them.
    std::string out;
    for (; *text; ++text)
        out += *text < 0x80 ? static_cast<char>(*text) : '?';
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    std::string mode = argv[1];
    // RTLD_NOW makes unresolved functions fail here, with a message from dlerror, and not in the
    // middle of a dialog.
    void* library = ::dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "%s\n", ::dlerror());
        return 1;
    }
    // The counts include the program, mode and library, so four values make 7. A wrong count falls
    // through to the last branch and status 2.
    if (mode == "word" && argc == 7) {
        WordOptionBlock block{std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6])};
        Lookup<void (*)(WordOptionBlock*)>(library, "PopWordOptionSheet")(&block);
        std::printf("word %d %d %d %d\n", block.first, block.second, block.third, block.fourth);
    } else if (mode == "office" && argc == 5) {
        // The empty braces zero the name buffer. The copy below writes at most 259 units and no
        // terminator, so the zeros left behind it end the string for Narrow.
        OfficeParameterBlock block{std::atoi(argv[3]), {}};
        std::u16string name = Widen(argv[4]);
        name.copy(block.templateName, 259);
        Lookup<void (*)(OfficeParameterBlock*)>(library, "PopOfficeParameterSheet")(&block);
        std::printf("office %d %s\n", block.value, Narrow(block.templateName).c_str());
    } else if (mode == "autoconvert" && argc >= 5) {
        std::vector<std::u16string> types;
        for (int i = 5; i < argc; ++i)
            types.push_back(Widen(argv[i]));
        // Filled only after the list of strings is complete: a growing vector may move its
        // strings, and the pointers from c_str would then dangle.
        std::vector<const char16_t*> items;
        for (const auto& t : types)
            items.push_back(t.c_str());
        // Borrows the pointers, so both vectors have to outlive the dialog; they do, as the
        // release comes within the same block.
        DravoStringArray array{items.data(), static_cast<int32_t>(items.size())};
        auto* dialog = Lookup<CDlgAutoConvertCfg* (*)(const DravoStringArray*, int, int)>(
            library, "CreateBatchCvtCfgDLG")(&array, std::atoi(argv[3]), std::atoi(argv[4]));
        // A refused dialog prints as 0, which keeps it apart from the 1 and 2 the tests expect for
        // OK and cancel. The null pointer still goes to the release export.
        int result = dialog ? dialog->DoModal() : 0;
        Lookup<void (*)(CDlgAutoConvertCfg*)>(library, "ReleaseBatchCvtCfgDLG")(dialog);
        std::printf("autoconvert %d\n", result);
    } else if ((mode == "quir" && argc == 13) || (mode == "zid" && argc == 10)) {
        auto* sheet = Lookup<CSecuritySetupSheet* (*)()>(library, "CreateSecurityDlg")();
        if (!sheet)
            return 1;
        // "quir" fills eight numbers from arguments 5 to 12, "zid" five from 5 to 9, matching the
        // counts of 13 and 10 checked above. For "zid" the last three stay 0.
        int p[8] = {};
        for (int i = 0; i < (mode == "quir" ? 8 : 5); ++i)
            p[i] = std::atoi(argv[5 + i]);
        if (mode == "quir")
            sheet->SetQUIRSecurity(argv[3], argv[4], p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
        else
            sheet->SetZIDSecurity(argv[3], argv[4], p[0], p[1], p[2], p[3], p[4]);
        int result = sheet->DoModal();
        // Read back whatever DoModal returned, so a cancelled sheet also reports its values, and
        // before the release, which ends the use of the sheet.
        char user[DRAVO_PASSWORD_BUFFER_BYTES], admin[DRAVO_PASSWORD_BUFFER_BYTES];
        int q[8] = {};
        if (mode == "quir")
            sheet->GetQUIRSecurity(user, admin, &q[0], &q[1], &q[2], &q[3], &q[4], &q[5], &q[6], &q[7]);
        else
            sheet->GetZIDSecurity(user, admin, &q[0], &q[1], &q[2], &q[3], &q[4]);
        std::printf("%s %d [%s] [%s]", mode.c_str(), result, user, admin);
        // Prints all eight numbers in both modes; a "zid" record therefore ends in three zeros.
        for (int v : q)
            std::printf(" %d", v);
        std::printf("\n");
        Lookup<void (*)(CSecuritySetupSheet*)>(library, "ReleaseSecurityDlg")(sheet);
    } else {
        return 2;
    }
    std::fflush(stdout);
    return 0;
}
