// The actions on printer files: removing those of the earlier versions and
// copying the 64-bit QUIR printer's driver files into the driver folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "InstallerCommon.h"
#include "platform/PathMap.h"
#include "platform/RegularFile.h"
#include "platform/ReplaceFile.h"

namespace {

// A printer-driver file is small; a larger one is not copied.
constexpr size_t kMaxDriverFileBytes = size_t(64) << 20;

// Removes a file or a link (never what a link names); a folder or a missing
// file stays, and a failure is ignored.
void RemovePlainFile(const std::string& path)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
        unlink(path.c_str());
}

// Makes the folders of path below base (a real folder of this user), each a
// real folder of this user with mode 0700 when it is new.
bool MakeFoldersBelow(const std::string& base, const std::string& relative)
{
    std::string path = base;
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        path += '/';
        path.append(relative, start, end - start);
        start = end + 1;
        if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
            return false;
    }
    return true;
}

}  // namespace

ZUL_ACTION(DeletePrinterFile)
{
    (void)session;
    const std::string spool = zulinstall::SpoolFolder();
    if (spool.empty())
        return zulinstall::kSuccess;
    // The files the earlier versions kept in the system folder: its spool
    // folder's driver file and two tables beside the spool folder's own.
    for (const char* file : {"drivers/32x86/2/kvResSimpChinc.dll", "STDQ7K.TBL", "VIVIDQ7K.TBL"})
        RemovePlainFile(spool + "/" + file);
    for (const char* file : {"ToVRBNT.dll", "KVQ7000.PPD", "KVQ7K.DRV", "KVQ7K.hlp", "KVQ7K.MFM", "KVQ7KRES.DLL",
                             "kvResSimpChinc.dll", "PS_KV.HLP", "PS_KVC.DLL", "PSUI_KVC.DLL", "kvResEnglishc.dll"})
        RemovePlainFile(spool + "/prtprocs/w32x86/" + file);
    return zulinstall::kSuccess;
}

ZUL_ACTION(CopyPrintFileForX64)
{
    std::optional<std::string> installDir = session->GetProperty("INSTALLDIR");
    if (!installDir)
        return zulinstall::kSuccess;
    // A stored Windows path is mapped; a relative one names no installation.
    std::string source = platform::MapStoredPath(*installDir);
    if (source.empty() || source[0] != '/')
        return zulinstall::kSuccess;
    if (source.back() != '/')
        source += '/';
    source += "bin/";
    const std::string spool = zulinstall::SpoolFolder();
    const std::string target = zulinstall::PrinterDriverFolder();
    if (spool.empty() || target.empty() || !MakeFoldersBelow(spool, target.substr(spool.size() + 1)))
        return zulinstall::kSuccess;
    for (const char* name : {"QUIRGraphics.dll", "HPGL2PEN.PCD", "QUIRInterface.dll", "PLOTUI.HLP"}) {
        std::string bytes;
        if (platform::ReadRegularFile(source + name, bytes, kMaxDriverFileBytes) == platform::RegularFileStatus::Ok)
            platform::ReplaceFileContents(target + "/" + name, bytes);
    }
    return zulinstall::kSuccess;
}
