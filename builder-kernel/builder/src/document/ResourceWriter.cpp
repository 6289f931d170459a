// Writing a resource container into its open "Res" element.
#include "base/XmlWriter.h"
#include "document/Resource.h"
#include "document/ResourceGroups.h"
#include "kernel/KernelObject.h"
#include "kernel/PackageWriter.h"
#include "kernel/Registry.h"
#include "shared/XmlHelpers.h"
#include "qob/QOBReturnCodes.h"

namespace {

// Puts one element per object inside the group's element. Writer failures become QOB_E_FAIL, while
// codes from WriteElement pass through unchanged. An error returns at once and leaves the elements
// open.
int32_t WriteGroup(IXmlWriter* writer, const ResourceGroup& group, int32_t subset, int32_t version)
{
    if (writer->StartElement(group.name.GetText()) != 0)
        return QOB_E_FAIL;
    // The element names go with the kind: asked again when the kind changes.
    CWideString groupName;
    CWideString element;
    int32_t namedKind = -1;
    for (IQOBObject* object : group.objects) {
        // Null entries are skipped, so a group holding nothing else still gives an empty group
        // element.
        if (object == nullptr)
            continue;
        IQOBKernelObject* kernel = KernelObjectOf(object);
        if (kernel == nullptr)
            return QOB_E_FAIL;
        // Kinds 3, 3, 5 ask for names twice. A negative kind asks each time: without that test, a
        // first object of kind -1 would match the initial namedKind, get no name and fail below.
        if (const int32_t kind = object->GetKind(); kind != namedKind || kind < 0) {
            groupName.Empty();
            element.Empty();
            kernel->GetElementNames(groupName, element);
            namedKind = kind;
        }
        if (element.IsEmpty())
            return QOB_E_FAIL;
        if (writer->StartElement(element.GetText()) != 0)
            return QOB_E_FAIL;
        int32_t code = kernel->WriteElement(writer, subset, version);
        if (code != QOB_OK)
            return code;
        if (writer->EndElement(element.GetText()) != 0)
            return QOB_E_FAIL;
    }
    return writer->EndElement(group.name.GetText()) != 0 ? QOB_E_FAIL : QOB_OK;
}

}  // namespace

int32_t CQOBResource::Write(IXmlWriter* writer, int32_t subset, int32_t version)
{
    return WriteGroups(writer, subset, version, true);
}

int32_t CQOBResource::WriteAlone(IXmlWriter* writer, int32_t subset, int32_t version)
{
    return WriteGroups(writer, subset, version, false);
}

bool CQOBResource::WritesAlone() const
{
    for (const std::vector<IQOBObject*>& group : m_groups) {
        for (IQOBObject* object : group) {
            IQOBKernelObject* kernel = KernelObjectOf(object);
            if (kernel == nullptr || !kernel->WritesAlone())
                return false;
        }
    }
    return true;
}

int32_t CQOBResource::WriteGroups(IXmlWriter* writer, int32_t subset, int32_t version, bool packageFolder)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    // Tested before the first attribute is written, so this error leaves the open element
    // untouched.
    if (!m_groups[Scripts].empty() && version < QOB_VERSION_12)
        return QOB_E_RESOURCE_VERSION;

    std::vector<ResourceGroup> groups;
    if (CollectResourceGroups(*this, subset, version, groups) != 0)
        return QOB_E_FAIL;

    // Stays null for WriteAlone, which makes the folder steps below drop out.
    CPackageWriter* package = nullptr;
    if (packageFolder) {
        package = LookupPackageWriter(m_documentKey);
        if (package == nullptr)
            return QOB_E_FAIL;
    }
    if (WriteAttributeString(writer, u"BaseLoc", CWideString(u"Res")) != 0)
        return QOB_E_FAIL;
    CWideString folder;
    int32_t code = QOB_OK;
    if (package != nullptr) {
        folder = package->GetCurrentFolder();
        code = package->SetCurrentFolder(u"Res");
    }
    // The loop starts from the folder change's code: if that failed, no group is written and
    // control falls through to the restore.
    for (size_t i = 0; code == QOB_OK && i < groups.size(); ++i)
        code = WriteGroup(writer, groups[i], subset, version);
    // No return lies between the folder change and here, so the earlier folder comes back after a
    // failed group too.
    if (package != nullptr)
        package->RestoreCurrentFolder(folder);
    return code;
}
