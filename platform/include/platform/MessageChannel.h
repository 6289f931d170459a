#pragma once
// The local message channel: how one program of a user hands a block of bytes
// to a window of another, in place of WM_COPYDATA sent to a window found by
// its title or class.
//
// A receiver (the "window") listens on a Unix domain socket in the private
// temporary folder, below Channels/, named after its title or class. A sender
// finds the socket by that name and sends one message: wParam, dwData and the
// data; it waits until the receiver answers with a result, as SendMessage
// does, or until its time runs out. Only processes of the same user can reach
// a channel: the folder is private, the sender checks the socket's owner and
// the receiver checks the peer's user id.
//
// Wire form of one message (little-endian): u32 magic "DRCD", u32 data size,
// u64 wParam, u64 dwData, the data; the answer is one int64.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform {

enum class ChannelKind { WindowTitle, WindowClass };

// Largest data block a channel carries.
inline constexpr size_t kMaxChannelData = 1 << 20;

// <PrivateTempFolder>/Channels/<"title-" or "class-"><16 hex digits of a
// 64-bit FNV-1a hash of the UTF-8 name>. Creates the Channels folder (0700).
// Empty, with ec set, when the folder cannot be had or the path is too long
// for a socket address.
std::string MessageChannelPath(ChannelKind kind, std::u16string_view name, std::error_code& ec);

// The sending side: a channel found by its name, like a window handle.
class MessageChannelTarget {
public:
    // The channel when a socket of that name, owned by this user, exists.
    static std::optional<MessageChannelTarget> Find(ChannelKind kind, std::u16string_view name);

    // Delivers one message and waits at most timeoutMs for the answer.
    // nullopt when the receiver is gone, refuses the message or does not
    // answer in time; the data is larger than kMaxChannelData.
    std::optional<int64_t> Send(uint64_t wParam, uint64_t dwData, const void* data, size_t size,
                                int timeoutMs) const;

    const std::string& Path() const { return m_path; }

private:
    explicit MessageChannelTarget(std::string path) : m_path(std::move(path)) {}
    std::string m_path;
};

// One message taken by a receiver. Its sender waits until Reply, or until the
// object is destroyed without one (the sender then gets no answer).
class ReceivedMessage {
public:
    ReceivedMessage(int connection, uint64_t wParam, uint64_t dwData, std::vector<uint8_t> data);
    ~ReceivedMessage();
    ReceivedMessage(const ReceivedMessage&) = delete;
    ReceivedMessage& operator=(const ReceivedMessage&) = delete;

    uint64_t WParam() const { return m_wParam; }
    uint64_t DwData() const { return m_dwData; }
    const std::vector<uint8_t>& Data() const { return m_data; }

    // Answers the sender once; false when it is gone or already answered.
    bool Reply(int64_t result);

private:
    int m_connection;
    uint64_t m_wParam;
    uint64_t m_dwData;
    std::vector<uint8_t> m_data;
};

// The receiving side: exists while the window exists; the destructor removes
// the socket.
class MessageChannelReceiver {
public:
    // Refuses (ec = address in use) while another receiver of the same name
    // is alive; a socket left behind by a receiver that died is replaced.
    static std::unique_ptr<MessageChannelReceiver> Open(ChannelKind kind, std::u16string_view name,
                                                        std::error_code& ec);
    ~MessageChannelReceiver();
    MessageChannelReceiver(const MessageChannelReceiver&) = delete;
    MessageChannelReceiver& operator=(const MessageChannelReceiver&) = delete;

    // Waits at most timeoutMs for the next well-formed message of a sender of
    // this user; malformed or foreign connections are dropped.
    std::unique_ptr<ReceivedMessage> Receive(int timeoutMs);
    // Ends a Receive waiting on another thread at once, and makes every
    // later one return nothing (the receiver is going).
    void Interrupt();

    const std::string& Path() const { return m_path; }

private:
    MessageChannelReceiver(int fd, std::string path);
    int m_fd;
    int m_wake;  // an event counter, written by Interrupt
    std::string m_path;
};

}  // namespace platform
