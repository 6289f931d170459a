// The LibreOffice helper's start of the office: its search path (a folder of
// links to the programs the office and the model run by name, and nothing
// else: the office's signing checks at each load then find no program to
// start) and the program it starts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/Process.h"
#include "platform/TempNames.h"
#include "platform/automation/LibreOfficeHost.h"

namespace {

namespace sfs = std::filesystem;

// Runs the folder's check script with the helper's folder; its standard
// output.
std::string RunOfficeStartCheck(const std::string& folder)
{
    platform::ProcessOptions options;
    options.standardOutput = folder + "/stdout.txt";
    options.workingFolder = folder;
    const std::string helperFolder = sfs::path(platform::automation::LibreOfficeHelperPath()).parent_path().string();
    std::error_code ec;
    const auto status = platform::RunProcess({"/usr/bin/python3", "-S", folder + "/check.py", helperFolder, folder},
                                             options, 60000, ec);
    std::ifstream in(options.standardOutput);
    std::ostringstream out;
    out << in.rdbuf();
    return status && *status == 0 ? out.str() : "failed: " + out.str();
}

}  // namespace

// Each case: the programs on a search path of fakes, what the office's
// search path links. A program is linked from the first folder of the
// search path that holds it as an executable file; signing tools, files
// that are not executable, folders and relative entries are left out; a
// folder made before is kept as it was; without a folder to make it in,
// or with a link in its place, the search path stays as given.
TEST(LibreOfficeHelperSearchPath, LinksOnlyTheProgramsTheOfficeRunsByName)
{
    std::error_code ec;
    const std::string folder = platform::CreateTempFolder("", "losearch", ec);
    ASSERT_FALSE(folder.empty());
    std::ofstream(folder + "/check.py") << R"(import os, sys
sys.path.insert(0, sys.argv[1])
import dravo_lo_office as office
root = sys.argv[2]
os.chdir(root)
failures = []
def program(path, mode=0o755):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("#!/bin/sh\n")
    os.chmod(path, mode)
first, second = root + "/first", root + "/second"
for name in ("paperconf", "gpgconf", "gpg"):
    program(first + "/" + name)
program(first + "/gs", 0o644)
for name in ("paperconf", "gs", "gpgsm"):
    program(second + "/" + name)
os.makedirs(second + "/convert")
program(root + "/relative/pstoedit")
def links(place):
    return {name: os.readlink(os.path.join(place, name)) for name in sorted(os.listdir(place))}
made = {"paperconf": first + "/paperconf", "gs": second + "/gs"}
fakes = os.pathsep.join([first, "relative", second])
os.mkdir(root + "/kept")
os.mkdir(root + "/linked")
os.symlink(root + "/first", root + "/linked/bin")
cases = [
    # (what, the helper's folder, the search path given, the search path expected, its links)
    ("made", root + "/made", fakes, root + "/made/bin", made),
    ("made again", root + "/made", "/usr/bin", root + "/made/bin", made),
    ("nothing found", root + "/kept", "/nonexistent:relative", root + "/kept/bin", {}),
    ("no folder", root + "/missing", fakes, fakes, None),
    ("a link in its place", root + "/linked", fakes, fakes, None),
]
os.mkdir(root + "/made")
for what, place, given, expected, linked in cases:
    got = office.search_path(place, given)
    if got != expected:
        failures.append("%s: %r, not %r" % (what, got, expected))
    elif linked is not None and links(got) != linked:
        failures.append("%s: links %r" % (what, links(got)))
os.mkdir(root + "/office")
env = office.environment(root + "/office")
if env.get("PATH") != root + "/office/bin":
    failures.append("the environment's search path is %r" % env.get("PATH"))
print("\n".join(failures) if failures else "ok")
)";
    EXPECT_EQ(RunOfficeStartCheck(folder), "ok\n");
    sfs::remove_all(folder, ec);
}

// The office's program on a copy of the prepared profile (no restart is
// needed there), its launcher without a prepared profile (it restarts the
// office when a fresh profile asks for it) and for a restart the office
// asked for, on the profile it has (not copied again). The spawn is the
// script's: it answers the command line.
TEST(LibreOfficeHelperStart, TheProgramDirectlyOnlyOnACopyOfThePreparedProfile)
{
    std::error_code ec;
    const std::string folder = platform::CreateTempFolder("", "lostart", ec);
    ASSERT_FALSE(folder.empty());
    std::ofstream(folder + "/check.py") << R"(import os, sys
sys.path.insert(0, sys.argv[1])
import dravo_lo_office as office
root = sys.argv[2]
failures = []
office.spawn = lambda argv, place, env: argv
cache = root + "/cache"
prepared = os.path.join(cache, office.PREPARED_PREFIX + office.office_build_key(), "user")
os.makedirs(prepared, 0o700)
os.chmod(cache, 0o700)
with open(prepared + "/registrymodifications.xcu", "w") as f:
    f.write("prepared")
launcher = office.office_program()
cases = [
    # (what, cache, again, the program expected, the profile's file afterwards)
    ("prepared", cache, False, office.SOFFICE_BIN, "prepared"),
    ("no cache", None, False, launcher, None),
    ("again", cache, True, launcher, "changed"),
]
for n, (what, given, again, program, kept) in enumerate(cases):
    place = "%s/office%d" % (root, n)
    os.mkdir(place)
    if again:
        os.makedirs(place + "/profile/user")
        with open(place + "/profile/user/registrymodifications.xcu", "w") as f:
            f.write("changed")
    argv = office.launch(place, given, 4000000000 + n, again)
    if argv[0] != program:
        failures.append("%s: %s" % (what, argv[0]))
    profile = place + "/profile/user/registrymodifications.xcu"
    now = open(profile).read() if os.path.exists(profile) else None
    if now != kept:
        failures.append("%s: the profile holds %r" % (what, now))
print("\n".join(failures) if failures else "ok")
)";
    EXPECT_EQ(RunOfficeStartCheck(folder), "ok\n");
    sfs::remove_all(folder, ec);
}

// An office program that ends asking its launcher for a restart (status 81)
// before its pipe is made is started again through the launcher, on the
// profile it has, once; an office that then ends otherwise is an office
// that did not start. The offices are shell processes of the script.
TEST(LibreOfficeHelperStart, AnOfficeAskingForARestartIsStartedAgainOnce)
{
    std::error_code ec;
    const std::string folder = platform::CreateTempFolder("", "lorestart", ec);
    ASSERT_FALSE(folder.empty());
    std::ofstream(folder + "/check.py") << R"(import os, site, sys
site.main()
sys.path.insert(0, sys.argv[1])
import dravo_lo_office as office
import dravo_lo_model as model
root = sys.argv[2]
failures = []
starts = []
def launch(place, cache, pid, again=False):
    starts.append(again)
    return office.spawn(["/bin/sh", "-c", "exit 3"], place, dict(os.environ))
office.launch = launch
host = model.Office(root)
host.process = office.spawn(["/bin/sh", "-c", "exit 81"], root, dict(os.environ))
try:
    host.start()
    failures.append("the office was reached")
except model.AutoError as e:
    if e.code != model.HOST_FAILED:
        failures.append("error %d" % e.code)
if starts != [True]:
    failures.append("started again %r" % starts)
if host.process is not None:
    failures.append("the ended office is still held")
print("\n".join(failures) if failures else "ok")
)";
    EXPECT_EQ(RunOfficeStartCheck(folder), "ok\n");
    sfs::remove_all(folder, ec);
}
