// Reading the structure part and the style table through the book's grammar.
#include "parts/StructureParts.h"

#include "model/QuirStructure.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/MainHeader.h"
#include "schema/Diagnostics.h"
#include "schema/QuirGrammars.h"
#include "schema/SchemaSaxHandler.h"
#include "storage/TextFunctions.h"
#include "zem/ZemResult.h"

namespace {

int32_t ReadReflowPart(CQuirDocument& document, const CWideString& path, QuirRootSlot rootKind, void* object)
{
    CQuirFileContext* context = document.GetFileContext();
    if (!context || !context->GetPackage())
        return ZEM_E_FAIL;
    CQuirDiagnostics* diagnostics = context->GetDiagnostics();
    CQuirSchemaElement* root = GetQuirRoot(context->GetVersion(), context->GetSubset(), rootKind);
    if (!diagnostics || !root)
        return ZEM_E_NO_MEMORY;
    diagnostics->SetCurrentPath(path.GetText());
    CQuirSchemaSaxHandler handler(root, object, diagnostics);
    int32_t result = context->OpenPartStream(context->GetKeyInfo(), path.GetText(), &handler, nullptr);
    if (result != 0 && !handler.IsStopped() && handler.GetDepth() > 0)
        diagnostics->ReportFatal(QUIR_READ_NOT_WELL_FORMED, nullptr);
    return result;
}

}  // namespace

int32_t LoadStructureRoot(CQuirDocument& document, CQuirStructureRoot& root)
{
    const CWideString& path = document.GetStructureRootPath();
    if (path.IsEmpty())
        return ZEM_E_FAIL;
    return ReadReflowPart(document, path, QUIR_ROOT_STRUCTURE, &root);
}

int32_t LoadStyleTable(CQuirDocument& document, const CQuirStructureRoot& root, CQuirStyleTable& table)
{
    if (root.Styles.IsEmpty())
        return 1191;
    CWideString folder;
    GetParentPath(folder, document.GetStructureRootPath());
    if (folder.IsEmpty() || folder.GetAt(folder.GetLength() - 1) != u'/')
        folder += u"/";
    CWideString path(CombinePackagePath(folder.GetText(), root.Styles.GetText()).c_str());
    int32_t result = ReadReflowPart(document, path, QUIR_ROOT_STYLE_TABLE, &table);
    if (result == 0)
        table.RebuildIndex();
    return result;
}
