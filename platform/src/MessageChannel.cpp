/*
 * Passes single messages, each with a 64-bit reply, between processes of one user over Unix stream
 * sockets. Both sides derive the same socket path from a channel kind and a name: the receiver
 * binds it, and the sender looks it up. A sender connects, writes a fixed header and the data, and
 * waits on the same connection for the answer. The receiver accepts, checks the sender's user and
 * the header, and hands the open connection to the received message, which answers once and closes
 * it. A message destroyed without a reply closes the connection too, and the sender then gets no
 * result.
 */
#include "platform/MessageChannel.h"

#include "platform/CodePage.h"
#include "platform/FolderNames.h"
#include "platform/Folders.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace platform {
namespace {

constexpr uint32_t kMagic = 0x44434452;  // "DRCD" as little-endian bytes
// Little-endian fields: magic at 0 and data size at 4 (4 bytes each), wParam at 8 and dwData at 16
// (8 bytes each). Send and Receive must agree on these offsets.
constexpr size_t kHeaderSize = 24;
// Bounds how long Reply can be held up by a sender that does not read.
constexpr int kReplyTimeoutMs = 1000;
// Once accepted, a sender has this long to deliver its whole message, however
// little is left of the receiver's wait for the next one.
constexpr int kDeliveryTimeoutMs = 1000;

using Clock = std::chrono::steady_clock;

// A point in time to wait until; a negative timeout waits without limit.
class Deadline {
public:
    explicit Deadline(int timeoutMs)
        : m_unlimited(timeoutMs < 0), m_end(Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs)) {}
    // Follows poll's convention: -1 waits without limit, 0 does not wait. Less than a millisecond
    // left also gives 0, though Passed is still false then.
    int RemainingMs() const {
        if (m_unlimited)
            return -1;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_end - Clock::now()).count();
        return left > 0 ? static_cast<int>(left) : 0;
    }
    bool Passed() const { return !m_unlimited && Clock::now() >= m_end; }

private:
    bool m_unlimited;
    Clock::time_point m_end;
};

// The remaining time is computed anew after a signal, so interruptions do not lengthen the wait.
// True can also mean a hang-up or an error, which the caller's next recv or send reports.
bool WaitFor(int fd, short events, const Deadline& deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        int ready = poll(&entry, 1, deadline.RemainingMs());
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// Expects a non-blocking descriptor. The deadline is looked at only when no bytes are ready, so
// data that has already arrived is still read after it has passed.
bool ReadExact(int fd, void* buffer, size_t size, const Deadline& deadline) {
    char* next = static_cast<char*>(buffer);
    while (size > 0) {
        ssize_t got = recv(fd, next, size, 0);
        if (got > 0) {
            next += got;
            size -= static_cast<size_t>(got);
        } else if (got == 0) {
            // The other side closed before all the bytes had come.
            return false;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (deadline.Passed() || !WaitFor(fd, POLLIN, deadline))
                return false;
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

// The sending twin of ReadExact. A size of 0 succeeds without touching the buffer, which may then
// be null.
bool WriteExact(int fd, const void* buffer, size_t size, const Deadline& deadline) {
    const char* next = static_cast<const char*>(buffer);
    while (size > 0) {
        ssize_t sent = send(fd, next, size, MSG_NOSIGNAL);
        if (sent > 0) {
            next += sent;
            size -= static_cast<size_t>(sent);
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (deadline.Passed() || !WaitFor(fd, POLLOUT, deadline))
                return false;
        } else if (sent == 0 || errno != EINTR) {
            return false;
        }
    }
    return true;
}

// Stores the lowest byte first whatever the machine's own order: 0x1234 in 4 bytes becomes 34 12
// 00 00. GetLe is the inverse.
void PutLe(uint8_t* out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t GetLe(const uint8_t* in, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<uint64_t>(in[i]) << (8 * i);
    return value;
}

bool MakeAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    // Equal length is refused too, because the terminating zero needs a byte of its own.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A socket file of this user at the path.
bool IsOwnSocket(const std::string& path) {
    struct stat st;
    // lstat does not follow a symbolic link, so a link to a socket does not pass.
    return lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == geteuid();
}

// A connected, non-blocking stream socket; -1 when nobody accepts there.
int ConnectTo(const std::string& path) {
    sockaddr_un address;
    if (!MakeAddress(path, address))
        return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string ChannelFolder(std::error_code& ec) {
    std::string folder = PrivateTempFolder(ec);
    if (ec)
        return {};
    folder += "/";
    folder += kMessageChannelFolder;
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        ec = std::error_code(errno, std::generic_category());
        return {};
    }
    struct stat st;
    // mkdir also accepts an entry that was there before, so it must prove to be a real folder of
    // this user, not a link, a file or another user's folder.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        ec = std::make_error_code(std::errc::permission_denied);
        return {};
    }
    return folder;
}

// A 64-bit FNV-1a hash of the UTF-8 form, written as 16 hex digits. The file name thus has a fixed
// length and no special characters, whatever the channel name holds. Changing it would keep
// programs with the old and the new form from finding each other.
std::string HashName(std::u16string_view name) {
    std::string utf8 = Utf16ToUtf8(name).value_or(std::string());
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : utf8) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    static const char kDigits[] = "0123456789abcdef";
    std::string hex(16, '0');
    // Digits are filled in from the right, which keeps leading zeros.
    for (int i = 15; i >= 0; --i, hash >>= 4)
        hex[static_cast<size_t>(i)] = kDigits[hash & 15];
    return hex;
}

}  // namespace

std::string MessageChannelPath(ChannelKind kind, std::u16string_view name, std::error_code& ec) {
    std::string folder = ChannelFolder(ec);
    if (ec)
        return {};
    // The prefix keeps a title and a class of the same name apart.
    std::string path = folder + (kind == ChannelKind::WindowTitle ? "/title-" : "/class-") + HashName(name);
    sockaddr_un address;
    // With Linux's 108-byte sun_path, the 23 characters added here leave at most 84 for the
    // folder.
    if (!MakeAddress(path, address)) {
        ec = std::make_error_code(std::errc::filename_too_long);
        return {};
    }
    return path;
}

// Finds a socket file, not a running receiver; a file left behind is noticed when Send fails to
// connect.
std::optional<MessageChannelTarget> MessageChannelTarget::Find(ChannelKind kind, std::u16string_view name) {
    std::error_code ec;
    std::string path = MessageChannelPath(kind, name, ec);
    if (ec || !IsOwnSocket(path))
        return std::nullopt;
    return MessageChannelTarget(path);
}

// One deadline covers the header, the data and the wait for the answer. An empty result does not
// prove that the message was not received: the receiver may have taken it and answered too late.
std::optional<int64_t> MessageChannelTarget::Send(uint64_t wParam, uint64_t dwData, const void* data, size_t size,
                                                  int timeoutMs) const {
    if (size > kMaxChannelData || (size > 0 && !data) || !IsOwnSocket(m_path))
        return std::nullopt;
    Deadline deadline(timeoutMs);
    int fd = ConnectTo(m_path);
    if (fd < 0)
        return std::nullopt;
    uint8_t header[kHeaderSize];
    PutLe(header, kMagic, 4);
    PutLe(header + 4, size, 4);
    PutLe(header + 8, wParam, 8);
    PutLe(header + 16, dwData, 8);
    uint8_t answer[8];
    bool ok = WriteExact(fd, header, sizeof header, deadline) && WriteExact(fd, data, size, deadline) &&
              ReadExact(fd, answer, sizeof answer, deadline);
    close(fd);
    if (!ok)
        return std::nullopt;
    // The reply crosses as an unsigned value and is cast back, so -1 travels as eight FF bytes.
    return static_cast<int64_t>(GetLe(answer, 8));
}

// Takes over the connection, which Reply or the destructor closes.
ReceivedMessage::ReceivedMessage(int connection, uint64_t wParam, uint64_t dwData, std::vector<uint8_t> data)
    : m_connection(connection), m_wParam(wParam), m_dwData(dwData), m_data(std::move(data)) {}

ReceivedMessage::~ReceivedMessage() {
    if (m_connection >= 0)
        close(m_connection);
}

// Works once: the connection is closed even when writing fails, and further calls return false.
bool ReceivedMessage::Reply(int64_t result) {
    if (m_connection < 0)
        return false;
    uint8_t answer[8];
    PutLe(answer, static_cast<uint64_t>(result), 8);
    bool ok = WriteExact(m_connection, answer, sizeof answer, Deadline(kReplyTimeoutMs));
    close(m_connection);
    m_connection = -1;
    return ok;
}

std::unique_ptr<MessageChannelReceiver> MessageChannelReceiver::Open(ChannelKind kind, std::u16string_view name,
                                                                     std::error_code& ec) {
    std::string path = MessageChannelPath(kind, name, ec);
    if (ec)
        return nullptr;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
        // Anything that is not this user's socket is left in place and reported.
        if (!IsOwnSocket(path)) {
            ec = std::make_error_code(std::errc::file_exists);
            return nullptr;
        }
        // A successful connect proves that another receiver is listening. It sees the probe as a
        // connection that closes without a header and drops it.
        int live = ConnectTo(path);
        if (live >= 0) {
            close(live);
            ec = std::make_error_code(std::errc::address_in_use);
            return nullptr;
        }
        // bind fails while the file exists, so a socket nobody answers on is removed first.
        unlink(path.c_str());
    }
    sockaddr_un address;
    // The result needs no check, as MessageChannelPath has already refused paths that are too
    // long.
    MakeAddress(path, address);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // The mode is set before listen, so no connection can succeed until the file is restricted to
    // its user.
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        chmod(path.c_str(), 0600) != 0 || listen(fd, 16) != 0) {
        // Taken before close, which may change errno.
        ec = std::error_code(errno, std::generic_category());
        if (fd >= 0)
            close(fd);
        return nullptr;
    }
    return std::unique_ptr<MessageChannelReceiver>(new MessageChannelReceiver(fd, path));
}

// No other thread may still be in Receive or Interrupt, since both descriptors are closed here.
MessageChannelReceiver::~MessageChannelReceiver() {
    close(m_fd);
    if (m_wake >= 0)
        close(m_wake);
    unlink(m_path.c_str());
}

MessageChannelReceiver::MessageChannelReceiver(int fd, std::string path)
    : m_fd(fd), m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_path(std::move(path)) {}

// Wakes a Receive that waits in poll. Receive does not read the counter back, so later calls that
// find no waiting connection also return at once.
void MessageChannelReceiver::Interrupt() {
    const uint64_t one = 1;
    if (m_wake >= 0) {
        // Only fails when the counter is full, which leaves it set anyway.
        [[maybe_unused]] const ssize_t written = write(m_wake, &one, sizeof one);
    }
}

// Returns null on timeout, interrupt or error. Accepting comes before any wait, so a timeout of 0
// still takes a connection that is already queued, even after an interrupt.
std::unique_ptr<ReceivedMessage> MessageChannelReceiver::Receive(int timeoutMs) {
    Deadline deadline(timeoutMs);
    for (;;) {
        int connection = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0) {
            // These errors concern a single attempt or an empty queue; others mean the listening
            // socket is unusable.
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
                return nullptr;
            if (deadline.Passed())
                return nullptr;
            // A connection, or the interrupt (which stays set).
            pollfd entries[2] = {{m_fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
            const int ready = poll(entries, m_wake >= 0 ? 2 : 1, deadline.RemainingMs());
            if (ready < 0 && errno != EINTR)
                return nullptr;
            if (ready == 0 || (m_wake >= 0 && (entries[1].revents & POLLIN) != 0))
                return nullptr;
            continue;
        }
        ucred peer{};
        socklen_t length = sizeof peer;
        uint8_t header[kHeaderSize];
        // A sender accepted 90 ms into a 100 ms wait has until about 1090 ms, so Receive can
        // return well after its own timeout.
        const Deadline delivery(kDeliveryTimeoutMs);
        // The order matters: the user is checked before a byte is read, and the size before memory
        // is allocated for it.
        bool ok = getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == geteuid() &&
                  ReadExact(connection, header, sizeof header, delivery) && GetLe(header, 4) == kMagic &&
                  GetLe(header + 4, 4) <= kMaxChannelData;
        std::vector<uint8_t> data;
        if (ok) {
            data.resize(GetLe(header + 4, 4));
            ok = ReadExact(connection, data.data(), data.size(), delivery);
        }
        if (ok)
            return std::make_unique<ReceivedMessage>(connection, GetLe(header + 8, 8), GetLe(header + 16, 8),
                                                     std::move(data));
        // A rejected sender is dropped without an answer, and the wait goes on for the next one.
        close(connection);
        if (deadline.Passed())
            return nullptr;
    }
}

}  // namespace platform
