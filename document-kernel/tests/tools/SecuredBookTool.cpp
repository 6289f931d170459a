// Saves a secured book with the package builder for the document kernel's
// tests: five pages, a user and an owner password, two segments (pages 1, 2
// and 4 in the first, 3 in the second), View and a constrained Print.
//   zem_secured_book OUTPUT SUBSET VERSION USER OWNER [PLAY]
// SUBSET 1, 8 or 16; VERSION 256, 257 or 258; PLAY adds Play, Annotate and
// Fill entries; USER and OWNER both "-" save the book without security. Prints the save's result code and exits 0 when it is 0.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/CodePage.h"
#include "PathPage.h"
#include "qob/QOBKernel.h"
#include "qob/objects/Layer.h"
#include "qob/objects/Path.h"
#include "qob/objects/Permission.h"
#include "qob/objects/Security.h"

namespace {

std::u16string Wide(const char* text) { return platform::Utf8ToUtf16(text).value_or(u""); }

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: zem_secured_book OUTPUT SUBSET VERSION USER OWNER [PLAY]\n");
        return 2;
    }
    if (QOB_Initialize(nullptr) != 1) {
        QOB_Destroy();
        return 1;
    }
    IQOBFile* file = QOB_CreateFile(nullptr);
    IQOBDoc* doc = file ? file->AddDocument() : nullptr;
    int32_t code = 1;
    const bool secured = std::string(argv[4]) != "-" || std::string(argv[5]) != "-";
    if (doc && secured) {
        IQOBSecurity* security = doc->GetSecurity();
        security->SetUserPassword(Wide(argv[4]).c_str());
        security->SetAdminPassword(Wide(argv[5]).c_str());
        IQOBSegment* first = security->AddSegment();
        first->AddPageRange(1, 2);
        first->AddPageRange(4, 1);
        IQOBSegment* second = security->AddSegment();
        second->AddPageRange(3, 1);
        QOBPermission* permission = security->GetPermission();
        permission->AddPermission(QOB_PERMISSION_VIEW);
        permission->AddConstraint(QOB_PERMISSION_PRINT, QOB_CONTENT_ANNOTATION, first);
        if (argc > 6) {
            permission->AddConstraint(QOB_PERMISSION_PLAY, QOB_CONTENT_ANNOTATION, second);
            permission->AddConstraint(QOB_PERMISSION_ANNOTATE, QOB_CONTENT_ANNOTATION, first);
            permission->AddConstraint(QOB_PERMISSION_FILL, QOB_CONTENT_ANNOTATION, second);
        }
    }
    if (doc) {
        for (int32_t n = 1; n <= 5; ++n)
            AddPathPage(doc, n);
        code = file->Save(Wide(argv[1]).c_str(), std::atoi(argv[2]), std::atoi(argv[3]), nullptr);
    }
    if (file)
        QOB_DeleteFile(file);
    QOB_Destroy();
    std::printf("%d\n", code);
    return code == 0 ? 0 : 1;
}
