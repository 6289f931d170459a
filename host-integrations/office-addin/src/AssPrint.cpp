// The printer panel library, the tray and the PostScript route's files.
#include "office-addin/AssPrint.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "jobrunner/ProgressRecords.h"
#include "office-addin/AddinSettings.h"
#include "platform/CodePage.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "quircore/EstimateSink.h"
#include "settings_env/ProfileFile.h"

namespace officeaddin {

namespace {

// Links the add-in to the printer panel library, the tray process and the files of the PostScript
// route. The install folder found in the registry leads to both the library and the tray program.
// The panel returns the output path and settings; for PostScript a job file is then written and
// the same library is loaded afresh to process it. Progress reaches the tray as fixed-size
// records, sent by the conversion code or by the estimator's display callback. Message boxes go
// through one handler shared by the whole process, or to stderr while none is set.
constexpr char kProductRoot[] = "HKLM\\SOFTWARE\\Korrind\\Vemra Dravo";
constexpr char16_t kPanelCaption[] = u"ZID Converter";
constexpr char16_t kTrayChannel[] = u"VemDravoTray";
constexpr char16_t kConverterSection[] = u"ZID Converter";

MessageBoxHandler& Handler()
{
    // The local static is created on first use, so the setter and ShowMessageBox() share one
    // handler whatever the initialization order of other globals.
    static MessageBoxHandler handler;
    return handler;
}

std::string Utf8(const std::u16string& text)
{
    return platform::Utf16ToUtf8(text).value_or(std::string());
}

std::u16string UpperAscii(std::u16string text)
{
    for (char16_t& c : text)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
    return text;
}

// Text a job file element carries: the markup characters as entities.
std::u16string XmlEscaped(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        switch (c) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'"': out += u"&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

void CopyText(char16_t* field, const std::u16string& text)
{
    // One unit stays free for the terminator; longer text is cut.
    const size_t units = std::min<size_t>(text.size(), kJobInfoTextChars - 1);
    std::copy_n(text.begin(), units, field);
    // Text with a zero inside ends there: the rest of the field is blanked, so nothing behind the
    // zero reaches the record.
    const char16_t* end = std::find(field, field + units, u'\0');
    std::fill(field + (end - field), field + kJobInfoTextChars, u'\0');
}

std::u16string FromBuffer(const char16_t* buffer, size_t units)
{
    // The search is bounded by the buffer size, so a buffer filled to its last unit without a
    // terminator still gives a valid string.
    return std::u16string(buffer, std::find(buffer, buffer + units, u'\0'));
}

std::u16string ConverterIni()
{
    return UserSysdataFile(u"Converter.ini");
}

}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler)
{
    Handler() = std::move(handler);
}

void ShowMessageBox(const std::u16string& caption, const std::u16string& text)
{
    if (Handler()) {
        Handler()(caption, text);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", Utf8(caption).c_str(), Utf8(text).c_str());
}

// Returns the name of the version subkey that sorts highest, in its original spelling, or an empty
// string when the registry file cannot be loaded or no name qualifies.
std::string FindProductVersionKey()
{
    std::optional<platform::RegistryFile> file = platform::RegistryFile::Load(platform::RegistryPath());
    if (!file)
        return {};
    std::u16string best;
    for (const std::string& name : file->SubkeyNames(kProductRoot)) {
        std::optional<std::u16string> units = platform::Utf8ToUtf16(name, platform::OnInvalid::Fail);
        if (!units || units->size() > 260)
            continue;
        const std::u16string upper = UpperAscii(*units);
        // Only names that start with a positive number count as versions: "5.0" reads as 5, while
        // "Setup" reads as 0 and is skipped.
        if (std::strtod(Utf8(upper).c_str(), nullptr) < 0.001)
            continue;
        // This compares text, unit by unit, so "5.1" beats "5.0". An empty best sorts below any
        // name, which lets the first valid one in.
        if (upper > UpperAscii(best) && upper.size() < 256)
            best = *units;
    }
    return Utf8(best);
}

std::string GetInstallDir()
{
    const std::string version = FindProductVersionKey();
    if (version.empty())
        return {};
    std::string dir = platform::RegistryReadString(std::string(kProductRoot) + "\\" + version + "\\InstallInfo", "InstallDir")
                          .value_or(std::string());
    // A UTF-16 unit takes at most three bytes in UTF-8, so this limit of 777 bytes corresponds to
    // a path of 259 units.
    if (dir.size() > 259 * 3)
        return {};
    // Callers append "bin/" directly, so a folder found here must end in a slash. An empty result
    // stays empty, because callers test for that.
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir;
}

std::u16string GetFolderPart(const std::u16string& path)
{
    // The slash is kept: "/home/a/x.zid" gives "/home/a/". A path without a slash comes back
    // whole.
    const size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? path : path.substr(0, slash + 1);
}

// Builds the whole job text in memory, then writes it as UTF-16. Returns 1 only when every byte
// was written, otherwise 0.
int WritePsJobFile(const std::string& path, const std::u16string& psFile, const std::u16string& outputFile,
                   const std::u16string& jobParameter, const std::u16string& coverPs, const std::u16string& mergePs,
                   int subsetType)
{
    std::u16string text;
    auto line = [&](const std::u16string& piece) { text += piece + u"\n"; };
    // Both paths are used more than once below, so they are escaped once here; use these copies in
    // elements, not the raw parameters.
    const std::u16string ps = XmlEscaped(psFile), out = XmlEscaped(outputFile);
    line(u"<?xml version = \"1.0\" ?>");
    line(u"<!DOCTYPE PS2VRBPARAMETER [ ]>");
    line(u"<Convert>");
    line(u"<ZIDItem>");
    line((subsetType == 2 ? u"<ZIDFile Type=\"QUIR_A\">" : u"<ZIDFile>") + out + u"</ZIDFile>");
    // The cover goes in ahead of the main PostScript file and contributes its page 1 alone.
    if (!coverPs.empty()) {
        line(u"<PSFile>" + XmlEscaped(coverPs) + u"</PSFile>");
        line(u"<PageNumberStart>1</PageNumberStart>");
        line(u"<PageNumberEnd>1</PageNumberEnd>");
        line(u"<IsCover>1</IsCover>");
    }
    line(u"<PSFile>" + ps + u"</PSFile>");
    line(u"<PageNumberStart>1</PageNumberStart>");
    line(u"<PageNumberEnd>-1</PageNumberEnd>");
    line(u"</ZIDItem>");
    line(u"<PSItem>");
    line(u"<PSFile>" + ps + u"</PSFile>");
    line(u"<JobParameter>" + XmlEscaped(jobParameter) + u"</JobParameter>");
    line(u"</PSItem>");
    if (!mergePs.empty()) {
        line(u"<PageMerge>");
        line(u"<MergeZIDFile>" + out + u"</MergeZIDFile>");
        line(u"<MergeZIDPage>1</MergeZIDPage>");
        line(u"<MergePSFile>" + XmlEscaped(mergePs) + u"</MergePSFile>");
        line(u"<MergePSPage>1</MergePSPage>");
        line(u"</PageMerge>");
    }
    line(u"</Convert>");
    // The bytes FF FE are the little-endian byte order mark, so each unit follows low byte first:
    // U+521B becomes 1B 52.
    std::vector<uint8_t> bytes{0xFF, 0xFE};
    for (char16_t c : text) {
        bytes.push_back(uint8_t(c & 0xFF));
        bytes.push_back(uint8_t(c >> 8));
    }
    // O_NOFOLLOW makes the open fail when the name is a symbolic link, and mode 0600 keeps a newly
    // created file private to the user.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return 0;
    // write() may accept fewer bytes than asked, so the loop continues from where it stopped. An
    // error or a zero count ends it early, and the short total gives the 0 result.
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    ::close(fd);
    return done == bytes.size() ? 1 : 0;
}

void WriteSaveDir(const std::u16string& folder)
{
    WriteProfileText(ConverterIni(), kConverterSection, u"SaveDir", folder.c_str());
}

void WriteViewFlag(int viewFlag)
{
    const std::u16string value = platform::Utf8ToUtf16(std::to_string(viewFlag)).value_or(u"0");
    WriteProfileText(ConverterIni(), kConverterSection, u"ViewZIDFile", value.c_str());
}

// Prepares the PostScript route: the job file first, then SaveDir and ViewZIDFile in
// Converter.ini. SaveDir comes from the chosen output here, which replaces the document's own
// folder that ConvertWord() stored earlier.
void WriteJobAndConverterSettings(const std::string& jobFile, const std::u16string& psFile,
                                  const std::u16string& outputFile, const std::u16string& jobParameter,
                                  const std::u16string& coverPs, const std::u16string& mergePs, int viewFlag,
                                  int subsetType)
{
    WritePsJobFile(jobFile, psFile, outputFile, jobParameter, coverPs, mergePs, subsetType);
    WriteSaveDir(GetFolderPart(outputFile));
    WriteViewFlag(viewFlag);
}

// Polls until the file can be opened for writing and locked, then returns 1. Missing and busy
// tries have separate limits: with 1, 50 and 100 it gives up at the first try that finds no file,
// or after 50 busy tries, about five seconds.
int WaitForFileReleased(const std::string& path, int missingSteps, int lockedSteps, int stepMs)
{
    int missing = 0, locked = 0;
    while (missing < missingSteps && locked < lockedSteps) {
        // The pause comes before the test, so even a file that is ready costs one step.
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            // Only a file that does not exist counts as missing; other open errors, such as denied
            // access, use up the busy limit.
            if (errno == ENOENT)
                ++missing;
            else
                ++locked;
            continue;
        }
        // A writer that holds the file holds a lock on it.
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        if (free)
            return 1;
        ++locked;
    }
    return 0;
}

TrayWindow StartTray(int waitSeconds)
{
    const std::string install = GetInstallDir();
    const std::string program = install + "bin/dravo-tray";
    std::error_code ec;
    // The process is started only when the install folder is known and the program is executable;
    // otherwise child stays empty and the same message is shown as for a failed start.
    std::optional<platform::ChildProcess> child = !install.empty() && ::access(program.c_str(), X_OK) == 0
                                                      ? platform::ChildProcess::Start({program}, {}, ec)
                                                      : std::nullopt;
    if (!child) {
        ShowMessageBox(kPanelCaption, u"启动Vemra Dravo Tray失败！");
        return std::nullopt;
    }
    // The tray lives on after the conversion; a second one ends at once
    // while the first listens.
    child->Detach();
    // The tray needs time to open its channel, so it is looked for waitSeconds + 1 times: a value
    // of 3 means four tries with three pauses. With 0 there is a single try.
    for (int second = 0; second <= waitSeconds; ++second) {
        if (auto target = platform::MessageChannelTarget::Find(platform::ChannelKind::WindowTitle, kTrayChannel))
            return target;
        if (second < waitSeconds)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    // Unlike a failed start, a tray that does not answer in time is reported only by the empty
    // result.
    return std::nullopt;
}

bool SendTrayMessage(const TrayWindow& tray, int32_t kind, int32_t jobId, int32_t percent,
                     const std::u16string& firstText, const std::u16string& secondText, const std::u16string& title,
                     const std::u16string& message, int32_t flag)
{
    if (!tray)
        return false;
    // The record starts zeroed, so a percent of 0 or below and a flag of 0 simply leave their
    // fields at zero.
    JobInfoRecord record{};
    record.JobId = jobId;
    if (percent > 0)
        record.Value = percent;
    if (flag != 0)
        record.Reserved = flag;
    record.Type = kind;
    CopyText(record.FileText, firstText);
    CopyText(record.SecondText, secondText);
    CopyText(record.ThirdText, title);
    CopyText(record.Message, message);
    // The message has a fixed length: the record lies at the front and zeros fill the rest.
    // JobInfoRecord must not grow beyond 4194 bytes, or the copy would run past the buffer.
    std::vector<uint8_t> payload(4194, 0);
    std::memcpy(payload.data(), &record, sizeof record);
    return tray->Send(0, 0x10001, payload.data(), payload.size(), 5000).has_value();
}

void SendTrayPercent(int32_t jobId, int32_t kind, const std::u16string& title, const std::u16string& message,
                     int32_t percent)
{
    // The estimator's callback brings no tray handle along, so the channel is looked up anew for
    // each update; without a tray the update is dropped.
    const TrayWindow tray = platform::MessageChannelTarget::Find(platform::ChannelKind::WindowTitle, kTrayChannel);
    if (!tray)
        return;
    SendTrayMessage(tray, kind, jobId, percent >= 1 && percent <= 100 ? percent : 0, {}, {}, title, message, 0);
}

std::optional<int32_t> EstimatePercent(float fraction)
{
    const double percent = double(fraction) * 100.0;
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // rejected too.
    if (!(percent >= 0.0 && percent <= 100.0))
        return std::nullopt;
    // The cast cuts off the fraction: 0.339 gives 33, and 100 appears only at a full 1.0.
    return int32_t(percent);
}

// The estimator's display record: the fraction at 268, the job id at 540.
void OnEstimateDisplay(EstimateDisplayRecord* record)
{
    if (record == nullptr)
        return;
    float fraction = 0;
    int32_t jobId = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(record);
    // memcpy reads the fields without any demand on alignment. The offsets are an agreement with
    // the estimator library and must change together with its record.
    std::memcpy(&fraction, bytes + 268, sizeof fraction);
    std::memcpy(&jobId, bytes + 540, sizeof jobId);
    if (const auto percent = EstimatePercent(fraction))
        SendTrayPercent(jobId, 4, {}, {}, *percent);
}

CAssPrint::CAssPrint()
{
    std::fill(std::begin(m_caption), std::end(m_caption), u'\0');
    // std::end of the array lies behind its terminator, so the zero is copied along with the
    // caption.
    std::copy(std::begin(kPanelCaption), std::end(kPanelCaption), m_caption);
}

CAssPrint::~CAssPrint() = default;

// Returns 0 when the library is loaded, else its error number. A library already loaded is kept,
// so repeated calls are cheap.
int CAssPrint::Load()
{
    if (m_library.Loaded())
        return 0;
    const std::string install = GetInstallDir();
    // With no install folder an empty folder is passed on instead of a relative "bin/".
    m_library = LoadedLibrary(install.empty() ? std::string() : install + "bin/", "libPrinterPanel.so");
    return m_library.Loaded() ? 0 : m_library.ErrorNumber();
}

// Returns 1 when the panel was confirmed, -1 when its function is missing, -2 for any other panel
// result, or the load error. answer is filled only in the first case, so callers must compare with
// 1 before using it.
int CAssPrint::ShowPrinterPanel(const std::u16string& title, int fourth, PanelAnswer& answer, int isQuir)
{
    if (const int error = Load()) {
        ShowMessageBox(m_caption, u"Load LoadPrinterPanel 失败, 错误ID: " +
                                      platform::Utf8ToUtf16(std::to_string(error)).value_or(u""));
        return error;
    }
    using PopFunction = int (*)(const char16_t*, const char16_t*, char16_t*, int, char16_t*, int*, int, char16_t*,
                                char16_t*, int*);
    auto pop = m_library.Function<PopFunction>("PopPrinterPanel");
    if (pop == nullptr) {
        ShowMessageBox(m_caption, u"PrinterPanel 缺少必要函数！");
        m_library.Free();
        return -1;
    }
    // All buffers start zeroed, so a field the panel leaves alone reads as empty.
    char16_t output[260] = {}, merge[260] = {}, parameter[260] = {};
    int view = 0, subset = 0;
    const int result = pop(title.c_str(), title.c_str(), m_caption, fourth, output, &view, isQuir, merge, parameter, &subset);
    // The library is let go when the panel was not confirmed; after success it stays loaded until
    // processing or the end of this object.
    if (result != 1) {
        m_library.Free();
        return -2;
    }
    answer.outputPath = FromBuffer(output, 260);
    answer.viewFlag = view;
    answer.mergePs = FromBuffer(merge, 260);
    answer.jobParameter = FromBuffer(parameter, 260);
    answer.subsetType = subset;
    return 1;
}

int CAssPrint::ProcessPostScript(const std::u16string& jobFile, const std::u16string& folder, int mode, int pageCount,
                                 const std::u16string* wordXml, int32_t jobId, const TrayWindow& tray,
                                 CZulEstimateEngine* estimator)
{
    // Each run starts from a fresh load. The stored function pointer belongs to the library just
    // freed, so it is cleared at the same time.
    m_library.Free();
    m_process = nullptr;
    if (const int error = Load())
        return error;
    using ProcessFunction = int (*)(const char16_t*, const char16_t*, const char16_t*, int, int, int, const char16_t*,
                                    CZulEstimateEngine*);
    auto process = m_library.Function<ProcessFunction>("ProcessPSFileToX");
    const int flag = mode == 1 ? 1 : 0;
    if (process == nullptr) {
        m_library.Free();
        SendTrayMessage(tray, 4, jobId, 100, {}, {}, {}, u"PrinterPanel.dll调用失败！ ", flag);
        return -1;
    }
    m_process = reinterpret_cast<void*>(process);
    const int result = process(folder.c_str(), jobFile.c_str(), folder.c_str(), jobId, mode, pageCount,
                               wordXml ? wordXml->c_str() : nullptr, estimator);
    // Only failure is reported here; on success ConvertWord() sends the closing record.
    if (result != 0)
        SendTrayMessage(tray, 4, jobId, 100, {}, {}, u"打印出错！",
                        u"转换过程出现错误，结果文件生成失败。错误ID: " +
                            platform::Utf8ToUtf16(std::to_string(result)).value_or(u""),
                        flag);
    return result;
}

}  // namespace officeaddin
