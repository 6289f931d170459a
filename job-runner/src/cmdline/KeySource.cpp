/*
 * Fetches key text from standard input or a file and leaves the caller's key empty on any failure.
 * For a file, the open descriptor is checked first and then read, so the file that was checked is
 * the one read. Both routes meet in one size test, and a final line end is cut after it.
 */
#include "cmdline/KeySource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace jobrunner {

namespace {

// Reads to the end, at most kMaxKeyBytes + 1 bytes.
bool ReadAll(int fd, std::string& out)
{
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        out.append(buffer, static_cast<size_t>(got));
        if (out.size() > kMaxKeyBytes)
            return true;
    }
}

void DropLineEnd(std::string& text)
{
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
    }
}

}  // namespace

KeySourceResult ReadKeyText(const std::string& source, std::string& key)
{
    key.clear();
    std::string text;
    if (source == "-") {
        if (!ReadAll(STDIN_FILENO, text))
            return KeySourceResult::Unreadable;
    } else {
        // O_NOFOLLOW makes a symbolic link as the last path part fail with ELOOP. O_NONBLOCK keeps
        // the open from hanging on a FIFO without a writer, which S_ISREG then refuses.
        const int fd = open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return errno == ELOOP ? KeySourceResult::NotPrivate : KeySourceResult::Unreadable;
        struct stat st;
        KeySourceResult result = KeySourceResult::Ok;
        if (fstat(fd, &st) != 0)
            result = KeySourceResult::Unreadable;
        else if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0)
            result = KeySourceResult::NotPrivate;
        else if (!ReadAll(fd, text))
            result = KeySourceResult::Unreadable;
        close(fd);
        if (result != KeySourceResult::Ok)
            return result;
    }
    // The line end still counts here: 65536 bytes of key plus LF are TooLarge.
    if (text.size() > kMaxKeyBytes)
        return KeySourceResult::TooLarge;
    DropLineEnd(text);
    key = std::move(text);
    return KeySourceResult::Ok;
}

}  // namespace jobrunner
