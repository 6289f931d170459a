# The headless office of the LibreOffice host, without UNO: its private
# environment, the prepared profiles, its start and its end. The helper
# starts the office with this module before it imports UNO and the object
# model (dravo_lo_model.py), so that the office's start runs beside them.
# Only what the office's start needs is imported here: the helper's way to
# the office's launch is this module's import (the rest is imported where
# used, or by the helper once the office is starting).
import os
import select
import stat
import sys
import time
import zlib

PROGRAM = "/usr/lib/libreoffice/program"
SOFFICE = PROGRAM + "/soffice"
# The launcher the soffice script ends in (on Linux it only sets the file
# locking on first): started directly, it spares the script's shells.
OOSPLASH = PROGRAM + "/oosplash"
# The office's program: started directly on a copy of a prepared profile.
SOFFICE_BIN = PROGRAM + "/soffice.bin"
# The program's exit statuses that ask its launcher to start it again (a
# restart its start's own steps asked for; a crash).
RESTART_STATUSES = (81, 79)
# What tells one build of the office from another.
OFFICE_BUILD_FILES = (PROGRAM + "/versionrc", PROGRAM + "/soffice.bin")
# The office's start options; the profile's backup at each end is off (every
# profile here is a throwaway copy).
OFFICE_OPTIONS = ["--headless", "--invisible", "--nologo", "--norestore", "--nodefault", "--nolockcheck",
                  "--nofirststartwizard", "-env:SecureUserConfig=false"]
# Where the office names its pipes (the second when the first is not
# writable).
PIPE_FOLDERS = ("/tmp", "/var/tmp")


# The bytes a file URL keeps as they are (letters, digits and the marks the
# office's own conversion leaves); every other byte is written %XX.
URL_KEPT = frozenset(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/-._~!$&'()*+,=:@")


def file_url(path):
    """The file URL of an absolute path, as the office's own conversion
    writes it (its UTF-8 bytes, percent-encoded)."""
    return "file://" + "".join(chr(byte) if byte in URL_KEPT else "%%%02X" % byte
                               for byte in path.encode("utf-8"))


def pipe_name(pid):
    """The name of the UNO pipe of the office of the helper `pid`."""
    return "dravo_lo_%d" % pid


# The programs the office and the model run by name: the paper size's
# (paperconf, asked at each document's load), Ghostscript (a print to a
# file; EPS pictures) and the other two EPS renderers the office tries
# (pstoedit, ImageMagick's convert). The office's search path holds these
# alone: the signing checks the office makes at each document's load find
# none of their programs (gpgconf three times, gpg and gpgsm, 0.07-0.12 s
# of every load, started from the office's large process) and start none.
OFFICE_PROGRAMS = ("paperconf", "gs", "pstoedit", "convert")


def search_path(folder, path):
    """The office's search path: `folder`/bin, holding a link to each of
    OFFICE_PROGRAMS found along `path` (the first one, as a shell finds it;
    relative entries are passed over). `path` itself when that folder
    cannot be made (the office then runs what it finds there)."""
    place = os.path.join(folder, "bin")
    try:
        os.mkdir(place, 0o700)
    except FileExistsError:
        # Made for an earlier start of this helper's office.
        return place if own_folder(place) else path
    except OSError:
        return path
    try:
        for name in OFFICE_PROGRAMS:
            for entry in path.split(os.pathsep):
                candidate = os.path.join(entry, name)
                if os.path.isabs(entry) and os.path.isfile(candidate) and os.access(candidate, os.X_OK):
                    os.symlink(candidate, os.path.join(place, name))
                    break
    except OSError:
        remove_tree(place)
        return path
    return place


def environment(folder):
    """The office's environment: everything it writes stays in the private
    folder, and it runs by name only OFFICE_PROGRAMS."""
    env = dict(os.environ)
    for name in ("HOME", "TMPDIR", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"):
        env[name] = folder
    env.pop("DISPLAY", None)
    env["SAL_ENABLE_FILE_LOCKING"] = "1"
    env["PATH"] = search_path(folder, env.get("PATH", os.defpath))
    return env


def office_program():
    return OOSPLASH if os.access(OOSPLASH, os.X_OK) else SOFFICE


def launch(folder, cache, pid, again=False):
    """Starts the office on `folder`/profile (a copy of the prepared profile
    of `cache` when there is one) with the UNO pipe of the helper `pid`;
    the process. On a copy of the prepared profile the office needs no
    restart, so its program is started directly (the launcher's own start
    and its Java probe spared); else through the launcher, which restarts
    it when it asks. `again`: the office program ended asking for a restart
    (RESTART_STATUSES): started again through the launcher on the profile
    it has."""
    profile = os.path.join(folder, "profile")
    env = environment(folder)
    prepared = bool(cache) and not again and copy_prepared_profile(cache, profile, env)
    program = SOFFICE_BIN if prepared and os.access(SOFFICE_BIN, os.X_OK) else office_program()
    return spawn([program] + OFFICE_OPTIONS +
                 ["-env:UserInstallation=" + file_url(profile),
                  "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % pipe_name(pid)],
                 folder, env)


class OfficeProcess:
    """The office this helper started: what the helper asks of it (pid,
    poll, wait, kill as subprocess.Popen answers them; a wait that runs out
    raises TimeoutError)."""
    def __init__(self, pid):
        self.pid = pid
        self.returncode = None

    def poll(self):
        if self.returncode is None:
            try:
                pid, status = os.waitpid(self.pid, os.WNOHANG)
            except ChildProcessError:
                # Awaited elsewhere: it has ended.
                self.returncode = -1
                return self.returncode
            if pid == self.pid:
                self.returncode = os.waitstatus_to_exitcode(status)
        return self.returncode

    def wait(self, timeout=None):
        if self.returncode is not None:
            return self.returncode
        if timeout is None:
            try:
                _, status = os.waitpid(self.pid, 0)
                self.returncode = os.waitstatus_to_exitcode(status)
            except ChildProcessError:
                self.returncode = -1
            return self.returncode
        deadline = time.monotonic() + timeout
        try:
            fd = os.pidfd_open(self.pid)
        except OSError:
            fd = None
        try:
            while self.poll() is None:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError("the office is still running")
                select.select([fd] if fd is not None else [], [], [], left if fd is not None else min(left, 0.01))
        finally:
            if fd is not None:
                os.close(fd)
        return self.returncode

    def kill(self):
        if self.poll() is None:
            try:
                os.kill(self.pid, 9)  # SIGKILL
            except ProcessLookupError:
                pass


def spawn(argv, folder, env):
    """Starts `argv` (an absolute program path first) in `folder` with
    `env`, its standard input and outputs on /dev/null and no other of this
    process's descriptors; an OfficeProcess. posix_spawn rather than the
    subprocess module, whose import (with signal's and locale's) would come
    before the office's start."""
    actions = [(os.POSIX_SPAWN_OPEN, fd, os.devnull, os.O_RDWR, 0) for fd in (0, 1, 2)]
    for name in os.listdir("/proc/self/fd"):
        fd = int(name)
        try:
            if fd > 2 and os.get_inheritable(fd):
                actions.append((os.POSIX_SPAWN_CLOSE, fd))
        except OSError:
            pass
    # posix_spawn takes no working folder: this (still single-threaded)
    # helper goes there for the call and back (stays there when its own
    # folder is gone).
    try:
        here = os.getcwd()
    except OSError:
        here = None
    os.chdir(folder)
    try:
        # The signals Python ignores get their default action back, as
        # subprocess gives them (SIGPIPE 13, SIGXFSZ 25).
        pid = os.posix_spawn(argv[0], argv, env, file_actions=actions, setsigdef=(13, 25))
    finally:
        if here is not None:
            try:
                os.chdir(here)
            except OSError:
                pass
    return OfficeProcess(pid)


def wait_for_end(process, seconds):
    """Popen.wait bounded by `seconds`, woken by the process's end (its
    pidfd) instead of by polls; the wait's time-out (TimeoutExpired, or
    TimeoutError for an OfficeProcess) when it is still running."""
    try:
        fd = os.pidfd_open(process.pid)
    except (AttributeError, OSError):
        return process.wait(timeout=seconds)
    try:
        select.select([fd], [], [], seconds)
    finally:
        os.close(fd)
    return process.wait(timeout=0)


# ---------------------------------------------------------------- the end
def group_members(known=(), ancestors=()):
    """The processes of this process's group that descend from it (the
    office and what it started); another member of the group, such as the
    next command of a shell's pipeline, is not one. The processes `known`
    (pids seen before) are not read: only those whose line reaches this
    process, or one of the `ancestors` (descendants found before), through
    processes not known."""
    me = os.getpid()
    group = os.getpgid(0)
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        pid = int(entry)
        if pid in known:
            continue
        try:
            with open("/proc/%s/stat" % entry, "rb") as f:
                fields = f.read().rsplit(b")", 1)[1].split()
            parents[pid] = (int(fields[1]), int(fields[2]))
        except (OSError, IndexError, ValueError):
            continue
    roots = {me}.union(ancestors)
    found = []
    for pid, (parent, pgid) in parents.items():
        if pid == me or pgid != group:
            continue
        seen = set()
        while parent not in (0, 1) and parent not in roots and parent in parents and parent not in seen:
            seen.add(parent)
            parent = parents[parent][0]
        if parent in roots:
            found.append(pid)
    return found


class PipeWatch:
    """Waits for the office's UNO pipe to be made (inotify on the pipes'
    folders, through the C library: the standard library has no binding)
    or for the office's end (its pidfd), instead of polling. Without
    inotify it sleeps 10 ms between looks, as a poll would."""
    IN_CREATE = 0x100
    IN_MOVED_TO = 0x80
    IN_NONBLOCK_CLOEXEC = 0o4000 | 0o2000000

    def __init__(self, pid, process):
        self.name = os.fsencode("OSL_PIPE_%d_%s" % (os.getuid(), pipe_name(pid)))
        self.fd = None
        self.process_fd = None
        try:
            import ctypes
            libc = ctypes.CDLL(None, use_errno=True)
            fd = libc.inotify_init1(self.IN_NONBLOCK_CLOEXEC)
            if fd >= 0:
                self.fd = fd
                watches = [libc.inotify_add_watch(fd, os.fsencode(place), self.IN_CREATE | self.IN_MOVED_TO)
                           for place in PIPE_FOLDERS]
                if max(watches) < 0:
                    self.close()
        except (OSError, AttributeError, ImportError):
            self.close()
        if process is not None:
            try:
                self.process_fd = os.pidfd_open(process.pid)
            except OSError:
                pass

    def wait(self, seconds):
        """Until the pipe's entry was made (True), the office ended or
        `seconds` passed (False); entries of other names are passed over."""
        if self.fd is None:
            time.sleep(min(seconds, 0.01))
            return False
        deadline = time.monotonic() + seconds
        watched = [self.fd] + ([self.process_fd] if self.process_fd is not None else [])
        while True:
            ready, _, _ = select.select(watched, [], [], max(deadline - time.monotonic(), 0))
            if not ready or self.process_fd in ready:
                return False
            if self.pipe_made():
                return True

    def pipe_made(self):
        """Reads the events waiting: whether one made the pipe's entry."""
        made = False
        while True:
            try:
                events = os.read(self.fd, 65536)
            except BlockingIOError:
                return made
            if not events:
                return made
            at = 0
            # struct inotify_event: wd, mask, cookie, len, then the name
            # padded with zero bytes.
            while at + 16 <= len(events):
                size = int.from_bytes(events[at + 12:at + 16], sys.byteorder)
                if events[at + 16:at + 16 + size].rstrip(b"\0") == self.name:
                    made = True
                at += 16 + size

    def close(self):
        for name in ("fd", "process_fd"):
            fd = getattr(self, name)
            if fd is not None:
                os.close(fd)
                setattr(self, name, None)


PIPE_NAMES = {}


def pipe_names(folder, pid):
    """The names of the office's pipes: its UNO pipe and the one of its
    profile (the helper asks for them once the office is starting, so that
    its end does not wait for the digest's module)."""
    key = (folder, pid)
    if key not in PIPE_NAMES:
        import hashlib
        profile_url = file_url(os.path.join(folder, "profile"))
        # Each byte of the digest in hexadecimal without a leading zero, as
        # the office writes it.
        digest = "".join("%x" % byte for byte in hashlib.md5(profile_url.encode("utf-16-le")).digest())
        PIPE_NAMES[key] = [pipe_name(pid), "SingleOfficeIPC_" + digest]
    return PIPE_NAMES[key]


def remove_pipes(folder, pid):
    """Removes the office's pipes, which an office ended at once does not
    remove itself."""
    names = pipe_names(folder, pid)
    for place in PIPE_FOLDERS:
        for name in names:
            path = os.path.join(place, "OSL_PIPE_%d_%s" % (os.getuid(), name))
            try:
                info = os.lstat(path)
                if stat.S_ISSOCK(info.st_mode) and info.st_uid == os.getuid():
                    os.unlink(path)
            except OSError:
                pass


# The office's processes found while the model served: (pid, pidfd); and
# the pids the process table held then.
NOTED_MEMBERS = []
NOTED_TABLE = set()


def note_members():
    """Finds the office's processes while the model serves (the helper has
    nothing else to do then), so that its end signals them at once and reads
    the process table only for what started since (on a busy machine most
    of the table's thousand entries are old). The pidfds keep a process that
    ended from passing for a new one with its pid."""
    if os.getpgid(0) != os.getpid() or NOTED_MEMBERS:
        return
    # The end's module, imported while nothing waits for it.
    import signal  # noqa: F401
    table = {int(entry) for entry in os.listdir("/proc") if entry.isdigit()}
    for pid in group_members():
        try:
            NOTED_MEMBERS.append((pid, os.pidfd_open(pid)))
        except OSError:
            pass
    if NOTED_MEMBERS:
        NOTED_TABLE.update(table)


def remove_tree(path):
    """A folder with what it holds (a link as a link); what cannot be
    removed stays."""
    try:
        with os.scandir(path) as entries:
            for entry in entries:
                if entry.is_dir(follow_symlinks=False):
                    remove_tree(entry.path)
                else:
                    try:
                        os.unlink(entry.path)
                    except OSError:
                        pass
        os.rmdir(path)
    except OSError:
        pass


def remove_office_files(folder):
    """What the office wrote into the folder: its profile, its dconf folder
    and its temporary files (the folder is its TMPDIR: "lu*.tmp")."""
    try:
        names = os.listdir(folder)
    except OSError:
        return
    for name in names:
        if name in ("profile", "dconf") or (name.startswith("lu") and name.endswith(".tmp")):
            path = os.path.join(folder, name)
            if os.path.isdir(path) and not os.path.islink(path):
                remove_tree(path)
            else:
                try:
                    os.unlink(path)
                except OSError:
                    pass


def end_at_once(process, folder, seconds=5):
    """Ends the office of a helper that leads its process group: every
    process of the group that descends from the helper is killed and
    awaited. The profile is a throwaway copy and the documents were opened
    read-only, so the office's own orderly end (its settings written, its
    services stopped) is not waited for; what the office wrote into the
    folder is removed while the killed processes end (the caller removes
    the folder after the helper's end, what is left of it too). False when the helper does not lead its
    group (nothing is done)."""
    if os.getpgid(0) != os.getpid():
        return False
    import signal
    ends = []
    noted = set()
    for pid, fd in NOTED_MEMBERS:
        try:
            signal.pidfd_send_signal(fd, signal.SIGKILL)
        except OSError:
            pass
        ends.append(fd)
        noted.add(pid)
    del NOTED_MEMBERS[:]
    # What the office started since (any process of it when none was found
    # then).
    known = NOTED_TABLE.copy()
    NOTED_TABLE.clear()
    for pid in group_members(known, noted):
        try:
            ends.append(os.pidfd_open(pid))
        except OSError:
            pass
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    remove_office_files(folder)
    deadline = time.monotonic() + seconds
    for fd in ends:
        try:
            select.select([fd], [], [], max(0.0, deadline - time.monotonic()))
        finally:
            os.close(fd)
    if process is not None:
        try:
            process.wait(timeout=max(0.0, deadline - time.monotonic()))
        except TimeoutError:
            pass
    remove_pipes(folder, os.getpid())
    return True


# ------------------------------------------------------- prepared profiles
# A fresh profile costs the office a restart at its first start. The
# prepared profile is made once per build of the office by an office run
# that ends after its start, kept in the user's cache folder and copied for
# each office: the office never runs on it, and no document a job opened is
# ever in it.
PREPARED_PREFIX = "office-profile-"
# A half-made profile of an ended run is removed after this many seconds.
STALE_SECONDS = 600


def office_build_key():
    """16 hexadecimal digits that change with the office's build files (two
    checksums of their names, sizes and times)."""
    text = b""
    for path in OFFICE_BUILD_FILES:
        info = os.stat(path)
        text += ("%s %d %d\n" % (path, info.st_size, info.st_mtime_ns)).encode()
    return "%08x%08x" % (zlib.crc32(text), zlib.adler32(text))


def own_folder(path):
    """True for a real folder (not a link) of this user that no one else
    may write."""
    try:
        info = os.lstat(path)
    except OSError:
        return False
    return stat.S_ISDIR(info.st_mode) and info.st_uid == os.getuid() and not info.st_mode & 0o022


def is_prepared(profile):
    return own_folder(profile) and os.path.isfile(os.path.join(profile, "user", "registrymodifications.xcu"))


def copy_file(source, target):
    """A regular file's bytes into a new file (never through a link)."""
    fd = os.open(source, os.O_RDONLY | os.O_NOFOLLOW | os.O_CLOEXEC)
    try:
        out = os.open(target, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC, 0o600)
        try:
            while True:
                chunk = os.read(fd, 1 << 20)
                if not chunk:
                    break
                while chunk:
                    chunk = chunk[os.write(out, chunk):]
        finally:
            os.close(out)
    finally:
        os.close(fd)


def copy_tree(source, target):
    """Folders and regular files only (a link or anything else is left
    out); the target is made."""
    os.mkdir(target, 0o700)
    with os.scandir(source) as entries:
        for entry in entries:
            to = os.path.join(target, entry.name)
            if entry.is_dir(follow_symlinks=False):
                copy_tree(entry.path, to)
            elif entry.is_file(follow_symlinks=False):
                copy_file(entry.path, to)


def make_prepared_profile(cache, prepared, env):
    """Runs an office on a new profile in the cache until its start is done,
    then names it `prepared` (unless a run at the same time named its own
    first). False when no profile was made. The prepared profiles of other
    builds of the office go, and half-made ones of ended runs."""
    import shutil
    import subprocess
    import tempfile
    for entry in os.listdir(cache):
        path = os.path.join(cache, entry)
        try:
            if entry.startswith("." + PREPARED_PREFIX) and time.time() - os.lstat(path).st_mtime > STALE_SECONDS:
                shutil.rmtree(path, ignore_errors=True)
            elif entry.startswith(PREPARED_PREFIX) and path != prepared:
                shutil.rmtree(path, ignore_errors=True)
        except OSError:
            pass
    making = None
    try:
        making = tempfile.mkdtemp(prefix="." + PREPARED_PREFIX, dir=cache)
        profile = os.path.join(making, "profile")
        office = subprocess.Popen(
            [office_program()] + OFFICE_OPTIONS + ["-env:UserInstallation=" + file_url(profile),
                                                   "--terminate_after_init"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            cwd=making, env=env)
        try:
            code = wait_for_end(office, 90)
        except subprocess.TimeoutExpired:
            # What it started stays in this helper's process group, which
            # ends with the helper.
            office.kill()
            office.wait()
            return False
        if code != 0 or not is_prepared(profile):
            return False
        try:
            os.rename(profile, prepared)
        except OSError:
            return is_prepared(prepared)
        return True
    except (OSError, subprocess.SubprocessError):
        return False
    finally:
        if making is not None:
            shutil.rmtree(making, ignore_errors=True)


def copy_prepared_profile(cache, profile, env):
    """The prepared profile of this build of the office copied to `profile`
    (made first when there is none): True. False when it cannot be had: the
    office then makes its profile itself."""
    try:
        os.makedirs(cache, 0o700, exist_ok=True)
        if not own_folder(cache):
            return False
        prepared = os.path.join(cache, PREPARED_PREFIX + office_build_key())
        if not is_prepared(prepared) and not make_prepared_profile(cache, prepared, env):
            return False
        copy_tree(prepared, profile)
        return True
    except OSError:
        import shutil
        shutil.rmtree(profile, ignore_errors=True)
        return False
