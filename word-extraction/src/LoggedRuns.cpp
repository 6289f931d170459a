// The logged extraction runs: the file run with the structure pass (its log
// beside the document) and the run over the user's open document (its log
// beside the XML).
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "WordExtractor.h"
#include "platform/CodePage.h"
#include "xmldom/XmlDomDocument.h"

namespace docinfo {
namespace {

namespace w = word;

// These numbers have meaning only together with the object they are used on: 3 is ActiveDocument
// on the application but Path on a document, and 1105 serves both Quit and Close.
constexpr int32_t kLoggedDocuments = 6;
constexpr int32_t kLoggedActiveDocument = 3;
constexpr int32_t kLoggedVisible = 23;
constexpr int32_t kLoggedQuit = 1105;
constexpr int32_t kLoggedOpen = 12;
constexpr int32_t kLoggedPath = 3;
constexpr int32_t kLoggedName = 0;
constexpr int32_t kLoggedClose = 1105;
constexpr int32_t kLoggedViewType = 0;

// Stands for an optional argument that is not given, keeping the later ones in their positions.
AutoArg LeftOut()
{
    return AutoArg{AutoVariant::MissingArgument(), true};
}

// Serves Close and Quit, which both take three arguments here: the first is 0 and the other two
// are left out.
void Unsaved(const DispatchDriver& object, int32_t dispId, const char* member)
{
    std::vector<AutoArg> args = {{int16_t(0), true}, LeftOut(), LeftOut()};
    object.Call(dispId, member, args);
}

// The log file of one run: created anew, attached to the extractor's log,
// closed at the end and deleted when the run succeeded.
class RunLog {
public:
    RunLog(CLog& log, const char16_t* nextTo) : m_log(log)
    {
        // The suffix is added to the whole name, so report.doc logs to report.doc.log. If the name
        // cannot be converted, the path is empty and no file is opened.
        m_path = platform::Utf16ToUtf8(std::u16string(nextTo) + u".log").value_or("");
        if (!m_path.empty())
            m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // Attached even when no file could be opened; m_fd is then -1.
        m_log.Attach(m_fd);
        m_start = std::chrono::steady_clock::now();
    }
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;
    // Covers an exit by exception: the log is kept. After an explicit Finish the descriptor is -1,
    // so nothing is closed or deleted a second time.
    ~RunLog() { Finish(false); }
    long Elapsed() const
    {
        return long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start)
                        .count());
    }
    void Finish(bool remove)
    {
        // Detached before the descriptor is closed, so the log does not go on holding a closed
        // one.
        m_log.Detach();
        if (m_fd >= 0) {
            ::close(m_fd);
            if (remove)
                ::unlink(m_path.c_str());
        }
        // Marks the file as done, which makes a repeated Finish harmless.
        m_fd = -1;
    }

private:
    // Refers to the extractor's own log, so the extractor must outlive this object.
    CLog& m_log;
    std::string m_path;
    int m_fd = -1;
    std::chrono::steady_clock::time_point m_start;
};

// An attempt of the logged file run.
enum class Attempt { Succeeded, Failed, StructureFailed };

// The structure pass's own failure, told apart from the other passes'.
struct StructureFailure {};

// Creates the root under which the passes hang their lists, headed by the document's path and
// name.
xmldom::CXMLDOMNode StartXml(xmldom::CXmlDomDocument& xml, const DispatchDriver& document)
{
    const xmldom::CXMLDOMNode root = xml.CreateWithRoot(u"WordInfo");
    root.CreateChild(u"FilePath").SetText(StringProperty(document, kLoggedPath, "Path").GetText());
    root.CreateChild(u"FileName").SetText(StringProperty(document, kLoggedName, "Name").GetText());
    return root;
}

// Runs before the passes, because the pages and positions they read depend on the view.
void ShowPrintLayout(const DispatchDriver& application, const DispatchDriver& document)
{
    document.GetObject(w::kActiveWindow, "ActiveWindow")
        .GetObject(w::kView, "View")
        .Put(kLoggedViewType, "Type", int32_t(3));
    application.Put(kLoggedVisible, "Visible", true);
}

void RunStructurePass(CWordInfoExtractor& extractor, CZulEstimateEngine* estimator, const DispatchDriver& application,
                      const DispatchDriver& document, const xmldom::CXMLDOMNode& root, int32_t keepWindow,
                      int32_t addOnePage)
{
    // Turns each standard exception of the structure pass into StructureFailure. That type is not
    // derived from std::exception, so the callers' handlers can tell the two apart.
    try {
        StructurePass(extractor, estimator, application, document, root, keepWindow, addOnePage, 1);
    } catch (const std::exception&) {
        throw StructureFailure{};
    }
}

// One complete run: start Word, open the document, run the passes, save the XML, then close. A
// structure failure returns before the closing part, and the caller decides on a repeat.
Attempt LoggedFileAttempt(CWordInfoExtractor& extractor, CZulEstimateEngine* estimator, const char16_t* documentPath,
                          const char16_t* xmlPath, int32_t addOnePage, const RunLog& runLog)
{
    CLog& log = extractor.log;
    xmldom::KeepXmlWhitespace();
    DispatchDriver application, documents, document;
    try {
        application = platform::automation::CreateAutomationObject(u"Word.Application");
        documents = application.GetObject(kLoggedDocuments, "Documents");
    } catch (const platform::automation::AutomationError&) {
        return Attempt::Failed;
    }
    try {
        // Open gets ten arguments: the path, one left out, a 1, and seven more left out.
        std::vector<AutoArg> open = {{std::u16string(documentPath), true}, LeftOut(), {int16_t(1), true}};
        for (int k = 0; k < 7; ++k)
            open.push_back(LeftOut());
        document = documents.Wrap(documents.Call(kLoggedOpen, "Open", open), "Open");
    } catch (const platform::automation::AutomationError&) {
        // The attempt has failed already, so an error while quitting changes nothing.
        try {
            Unsaved(application, kLoggedQuit, "Quit");
        } catch (const platform::automation::AutomationError&) {
        }
        return Attempt::Failed;
    }
    bool result = true;
    try {
        WriteDocInfo(document);
        xmldom::CXmlDomDocument xml;
        const xmldom::CXMLDOMNode root = StartXml(xml, document);
        ShowPrintLayout(application, document);
        RunStructurePass(extractor, estimator, application, document, root, 0, addOnePage);
        log.Write("开始提取Word目录链接信息...");
        // The outline has its own pass only when the structure flag is off. That is also the case
        // in the repeat after a structure failure, where the caller has cleared the flag.
        if (!extractor.structure)
            OutlinePass(estimator, application, extractor, nullptr, document, root.CreateChild(u"Outlines"), 0,
                        addOnePage);
        GotoPageLinkPass(extractor, application, document, root.CreateChild(u"GotoPageLinks"), 0, addOnePage);
        AddressLinkPass(document, extractor, application, root.CreateChild(u"AddressLinks"), 0, addOnePage);
        log.Write("提取Word目录链接信息成功");
        log.Write("开始保存XML文件...");
        // A failed save makes the attempt fail, but the document is still closed below.
        result = xml.Save(CWideString(xmlPath));
        if (result) {
            log.Write("保存XML文件成功");
            log.Write("释放XML解析器成功");
        }
    } catch (const StructureFailure&) {
        // The first attempt's Word objects are let go as they are.
        log.Write("提取Word逻辑结构信息失败！");
        log.Write("反初始化COM成功");
        return Attempt::StructureFailed;
    } catch (const std::exception&) {
        // Failures outside the structure pass do not return here, so Word is still tidied up.
        result = false;
    }
    // Errors while closing are swallowed: the result is settled by now and the XML may already be
    // saved.
    try {
        log.Write("docWord.m_lpDispatch != UP_NULL");
        Unsaved(document, kLoggedClose, "Close");
        log.Write("docWord.Close成功");
        // Word is quit only when no document is left open, so an instance that holds others keeps
        // running.
        if (documents.Get(w::kCount, "Count").AsInt32("Count") == 0) {
            log.Write("docs.GetCount() == 0");
            log.Write("appWord.m_lpDispatch != UP_NULL");
            Unsaved(application, kLoggedQuit, "Quit");
            log.Write("appWord.Quit成功");
        }
    } catch (const platform::automation::AutomationError&) {
    }
    log.Write("关闭Word成功");
    log.Write("Uninitialize()成功");
    log.Write("反初始化COM成功");
    log.Write("提取结构信息结束，总共耗时：%ld毫秒。", runLog.Elapsed());
    return result ? Attempt::Succeeded : Attempt::Failed;
}

// Works on the document the user has open, so it neither opens, closes nor quits anything. The
// passes get keepWindow 1, which leaves the window state alone, and addOnePage 0, which leaves
// page numbers unshifted.
bool DocumentAttempt(CWordInfoExtractor& extractor, CZulEstimateEngine* estimator, const DispatchDriver& application,
                     const char16_t* xmlPath, RunLog& runLog, bool& structureFailed)
{
    CLog& log = extractor.log;
    xmldom::KeepXmlWhitespace();
    DispatchDriver document;
    try {
        document = application.GetObject(kLoggedActiveDocument, "ActiveDocument");
    } catch (const platform::automation::AutomationError&) {
        return false;
    }
    if (document.IsNull())
        return false;
    try {
        xmldom::CXmlDomDocument xml;
        const xmldom::CXMLDOMNode root = StartXml(xml, document);
        WriteDocInfo(document);
        ShowPrintLayout(application, document);
        log.Write("开始提取Word逻辑结构信息...");
        RunStructurePass(extractor, estimator, application, document, root, 1, 0);
        log.Write("提取Word逻辑结构信息成功！");
        if (!extractor.structure) {
            log.Write("独立提取Word目录信息...");
            OutlinePass(estimator, application, extractor, nullptr, document, root.CreateChild(u"Outlines"), 1, 0);
            log.Write("提取Word目录信息成功！");
        }
        GotoPageLinkPass(extractor, application, document, root.CreateChild(u"GotoPageLinks"), 1, 0);
        AddressLinkPass(document, extractor, application, root.CreateChild(u"AddressLinks"), 1, 0);
        if (!xml.Save(CWideString(xmlPath)))
            return false;
    } catch (const StructureFailure&) {
        log.Write("提取Word逻辑结构信息失败！");
        // Tells the caller that a repeat is worthwhile; for other failures the flag is left as it
        // was.
        structureFailed = true;
        return false;
    } catch (const std::exception&) {
        return false;
    }
    log.Write("提取Word结构信息成功！");
    log.Write("提取结构信息结束，总共耗时：%ld毫秒。", runLog.Elapsed());
    return true;
}

}  // namespace

bool ExtractFromFileLogged(CWordInfoExtractor& extractor, CZulEstimateEngine* estimator,
                           const char16_t* documentPath, const char16_t* xmlPath, int32_t addOnePage)
{
    // Checked before the log is created, since its name is built from the document path.
    if (!documentPath || !xmlPath)
        return false;
    RunLog runLog(extractor.log, documentPath);
    extractor.log.Write("开始提取Word结构信息...");
    Attempt attempt = LoggedFileAttempt(extractor, estimator, documentPath, xmlPath, addOnePage, runLog);
    if (attempt == Attempt::StructureFailed) {
        // Once more without the structure pass; the run still reports the
        // failure and keeps its log.
        extractor.structure = 0;
        // The repeat still calls RunStructurePass, only with the flag cleared, and it can still
        // write the XML file although false is returned. The flag stays 0 in the extractor
        // afterwards.
        LoggedFileAttempt(extractor, estimator, documentPath, xmlPath, addOnePage, runLog);
        runLog.Finish(false);
        return false;
    }
    // The log is deleted only after a success at the first attempt.
    runLog.Finish(attempt == Attempt::Succeeded);
    return attempt == Attempt::Succeeded;
}

bool ExtractFromDocument(CWordInfoExtractor& extractor, CZulEstimateEngine* estimator,
                         const DispatchDriver& application, const char16_t* xmlPath)
{
    if (!xmlPath || application.IsNull())
        return false;
    RunLog runLog(extractor.log, xmlPath);
    extractor.log.Write("开始提取Word结构信息...");
    bool structureFailed = false;
    bool result = DocumentAttempt(extractor, estimator, application, xmlPath, runLog, structureFailed);
    if (structureFailed) {
        // The repeat without the structure pass decides the result; the log
        // of the failed pass stays.
        extractor.structure = 0;
        // A structure failure in the repeat lands in this separate flag, which is not looked at,
        // so there is no third attempt.
        bool again = false;
        result = DocumentAttempt(extractor, estimator, application, xmlPath, runLog, again);
        runLog.Finish(false);
        return result;
    }
    runLog.Finish(result);
    return result;
}

}  // namespace docinfo
