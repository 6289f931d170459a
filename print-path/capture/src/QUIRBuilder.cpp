// The print-capture builder and its export.
#include "QUIRBuilder.h"

#include <dlfcn.h>

#include <algorithm>

#include "PrintEnv.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "printjob/PrintJobSettings.h"
#include "qob/QOBKernel.h"
#include "settings_env/DataFolders.h"
#include "settings_env/ProfileFile.h"

CQUIRBuilder::~CQUIRBuilder()
{
    for (CPrnDoc* document : m_documents)
        delete document;
    m_documents.clear();
    Shutdown();
}

int32_t CQUIRBuilder::Init()
{
    const std::u16string folder = platform::Utf8ToUtf16(platform::InstallFolder() + "/").value_or(u"");
    ++m_kernelStarts;
    if (!QOB_Initialize(folder.c_str()))
        return kPrintNoKernel;
    const std::u16string sysParam = GetAppDataDir() + u"Sysdata/SysParam.ini";
    const std::u16string language = GetProfileText(sysParam, u"LanguageVersion", u"Language", u"CHS", 10);
    const bool english = language == u"ENU";
    m_language = english ? 2 : 1;
    // The language libraries lie beside this library; a missing one is no
    // error. It is mapped when a text is first asked for: it brings the
    // dialog toolkit, whose start would cost every job, and once mapped it
    // stays (the toolkit's libraries cannot be unloaded under a running process).
    if (!m_languageModule) {
        const std::string path = platform::InstallFolder() + (english ? "/libLangEng.so" : "/libLangChs.so");
        m_languagePath = printcap::FileExists(platform::Utf8ToUtf16(path).value_or(u"")) ? path : std::string();
    }
    return 0;
}

std::u16string CQUIRBuilder::LanguageString(int32_t id) const
{
    if (!m_languageModule && !m_languagePath.empty())
        m_languageModule = ::dlopen(m_languagePath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!m_languageModule)
        return {};
    using StringFunction = const char* (*)(int);
    auto function = reinterpret_cast<StringFunction>(::dlsym(m_languageModule, "DravoLang_String"));
    const char* text = function ? function(int(id)) : nullptr;
    return text ? platform::Utf8ToUtf16(text).value_or(u"") : std::u16string();
}

void CQUIRBuilder::Shutdown()
{
    if (m_languageModule)
        ::dlclose(m_languageModule);
    m_languageModule = nullptr;
    m_languagePath.clear();
    for (; m_kernelStarts > 0; --m_kernelStarts)
        QOB_Destroy();
}

void CQUIRBuilder::Release()
{
    delete this;
}

CPrnDoc* CQUIRBuilder::NewDocument(const JobRecord* record)
{
    std::error_code ec;
    const std::string folder = printjob::PrintJobFolder(ec);
    auto* document = new (std::nothrow) CPrnQUIRDoc(record, platform::Utf8ToUtf16(folder).value_or(u""));
    if (document) {
        document->SetLanguageStrings([this](int32_t id) { return LanguageString(id); });
        m_documents.push_back(document);
    }
    return document;
}

void CQUIRBuilder::DeleteDocument(CPrnDoc* document)
{
    const auto found = std::find(m_documents.begin(), m_documents.end(), document);
    if (!document || found == m_documents.end())
        return;
    m_documents.erase(found);
    delete document;
}
