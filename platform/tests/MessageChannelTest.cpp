/*
 * Runs a receiver and a sender of the message channel in one process, over socket files below a
 * scratch runtime folder. A receiver is opened under a kind and a name, a target is found by the
 * same pair, and Send then blocks until the message is answered, dropped or out of time. Tests
 * that need both ends busy therefore put one of them on another thread. Some tests connect to the
 * receiver's path directly, to send bytes that Send would not produce or to control when they
 * arrive.
 */
#include "platform/MessageChannel.h"

#include "Scratch.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <future>

namespace {

using platform::ChannelKind;
using platform::MessageChannelReceiver;
using platform::MessageChannelTarget;

// Each test gets its own private temporary folder.
class MessageChannelTest : public ::testing::Test {
protected:
    ScratchFolder scratch;
    // Declared after scratch because its initializer uses that folder's path; members are built in
    // order of declaration.
    ScopedEnv runtime{"XDG_RUNTIME_DIR", scratch.path()};
};

TEST_F(MessageChannelTest, DeliversDataAndReturnsTheAnswer) {
    std::error_code ec;
    auto receiver = MessageChannelReceiver::Open(ChannelKind::WindowTitle, u"任务窗口 1", ec);
    ASSERT_TRUE(receiver) << ec.message();
    auto target = MessageChannelTarget::Find(ChannelKind::WindowTitle, u"任务窗口 1");
    ASSERT_TRUE(target);

    std::vector<uint8_t> payload(2096);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(i);
    // Send waits for the reply that this thread gives below, so calling it here directly would
    // only time out. The future is declared after payload and target, so on an early return it is
    // joined before they are destroyed.
    auto answer = std::async(std::launch::async, [&] {
        return target->Send(7, 0x20001, payload.data(), payload.size(), 5000);
    });
    auto message = receiver->Receive(5000);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->WParam(), 7u);
    EXPECT_EQ(message->DwData(), 0x20001u);
    EXPECT_EQ(message->Data(), payload);
    // A negative answer shows that the sign survives the trip and that a reply is distinct from no
    // reply, which is an empty optional.
    EXPECT_TRUE(message->Reply(-42));
    EXPECT_EQ(answer.get(), std::optional<int64_t>(-42));
}

TEST_F(MessageChannelTest, NamesAndKindsAreSeparateChannels) {
    std::error_code ec;
    auto receiver = MessageChannelReceiver::Open(ChannelKind::WindowClass, u"Vemra Dravo", ec);
    ASSERT_TRUE(receiver);
    EXPECT_TRUE(MessageChannelTarget::Find(ChannelKind::WindowClass, u"Vemra Dravo"));
    EXPECT_FALSE(MessageChannelTarget::Find(ChannelKind::WindowTitle, u"Vemra Dravo"));
    // Names are matched with regard to case.
    EXPECT_FALSE(MessageChannelTarget::Find(ChannelKind::WindowClass, u"vemra dravo"));
    std::string path = receiver->Path();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(path.rfind(scratch.path() + "/Dravo/Channels/class-", 0), 0u) << path;
    struct stat st;
    ASSERT_EQ(stat((scratch.path() + "/Dravo/Channels").c_str(), &st), 0);
    // The folder must be open to its owner alone, whatever the umask of the test run.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    receiver.reset();
    EXPECT_FALSE(MessageChannelTarget::Find(ChannelKind::WindowClass, u"Vemra Dravo"));
}

TEST_F(MessageChannelTest, ASecondLiveReceiverIsRefusedAStaleSocketReplaced) {
    std::error_code ec;
    auto first = MessageChannelReceiver::Open(ChannelKind::WindowTitle, u"one", ec);
    ASSERT_TRUE(first);
    EXPECT_FALSE(MessageChannelReceiver::Open(ChannelKind::WindowTitle, u"one", ec));
    EXPECT_EQ(ec, std::errc::address_in_use);

    // A receiver that died leaves its socket file behind.
    std::string path = first->Path();
    std::string kept = path + ".kept";
    // The second hard link keeps the socket's inode alive when the first receiver goes. Renaming
    // it back leaves a socket file with no listener, as a killed process would.
    ASSERT_EQ(link(path.c_str(), kept.c_str()), 0);
    first.reset();
    ASSERT_EQ(rename(kept.c_str(), path.c_str()), 0);
    auto second = MessageChannelReceiver::Open(ChannelKind::WindowTitle, u"one", ec);
    EXPECT_TRUE(second) << ec.message();
}

TEST_F(MessageChannelTest, SenderGivesUpOnAReceiverThatDoesNotAnswer) {
    std::error_code ec;
    auto receiver = MessageChannelReceiver::Open(ChannelKind::WindowTitle, u"busy", ec);
    ASSERT_TRUE(receiver);
    auto target = MessageChannelTarget::Find(ChannelKind::WindowTitle, u"busy");
    ASSERT_TRUE(target);
    // Nobody calls Receive yet, so the 200 ms run out and Send returns empty.
    EXPECT_FALSE(target->Send(0, 1, "abc", 3, 200));
    // Taken but dropped without an answer: the sender learns nothing either.
    auto answer = std::async(std::launch::async, [&] { return target->Send(0, 1, "abcd", 4, 5000); });
    auto message = receiver->Receive(5000);
    // The abandoned 3-byte message may still be queued ahead of the new one, so messages are taken
    // until the 4-byte one turns up.
    while (message && message->Data().size() != 4)
        message = receiver->Receive(5000);
    ASSERT_TRUE(message);
    // Destroying the message without Reply has to release the sender, well before its 5000 ms are
    // over.
    message.reset();
    EXPECT_FALSE(answer.get());
}

TEST_F(MessageChannelTest, MalformedMessagesAreDroppedAndOversizedDataRefused) {
    std::error_code ec;
    auto receiver = MessageChannelReceiver::Open(ChannelKind::WindowTitle, u"strict", ec);
    ASSERT_TRUE(receiver);
    auto target = MessageChannelTarget::Find(ChannelKind::WindowTitle, u"strict");
    ASSERT_TRUE(target);
    // One byte past the limit is the smallest size that must be refused; the short Receive below
    // confirms that nothing was delivered.
    std::vector<uint8_t> big(platform::kMaxChannelData + 1);
    EXPECT_FALSE(target->Send(0, 1, big.data(), big.size(), 1000));
    EXPECT_FALSE(receiver->Receive(100));

    // Raw garbage in place of a header is not a message.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, receiver->Path().c_str());
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Fills 24 bytes, the size of the header that the next test writes, so the content and not a
    // short read is what gets it rejected.
    const char garbage[24] = "not a message at all";
    ASSERT_EQ(write(fd, garbage, sizeof garbage), static_cast<ssize_t>(sizeof garbage));
    EXPECT_FALSE(receiver->Receive(300));
    close(fd);
}

// A message accepted at the end of the receiver's wait still gets its time to
// arrive whole: a report sent under load is never dropped half-read.
TEST_F(MessageChannelTest, AMessageAcceptedLateIsReadWhole) {
    std::error_code ec;
    auto receiver = MessageChannelReceiver::Open(ChannelKind::WindowTitle, u"late", ec);
    ASSERT_TRUE(receiver);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, receiver->Path().c_str());
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The 3 announces the length of the data that follows, and the 9 comes back as WParam; the
    // remaining bytes are zero.
    uint8_t header[24] = {'R', 'D', 'C', 'D', 3, 0, 0, 0, 9};
    ASSERT_EQ(write(fd, header, sizeof header), static_cast<ssize_t>(sizeof header));
    // The data comes after 300 ms, while Receive is told to wait only 100. That wait therefore
    // covers the arrival of a connection, and reading the message has time of its own.
    auto rest = std::async(std::launch::async, [fd] {
        usleep(300 * 1000);
        return write(fd, "abc", 3);
    });
    auto message = receiver->Receive(100);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->WParam(), 9u);
    EXPECT_EQ(message->Data(), (std::vector<uint8_t>{'a', 'b', 'c'}));
    EXPECT_EQ(rest.get(), 3);
    close(fd);
}

TEST_F(MessageChannelTest, AnInterruptEndsAWaitingReceiveAndEveryLaterOne) {
    std::error_code ec;
    auto receiver = MessageChannelReceiver::Open(ChannelKind::WindowTitle, u"stand-in", ec);
    ASSERT_TRUE(receiver) << ec.message();
    // A minute's wait on another thread ends with the interrupt, not the minute.
    auto waiting = std::async(std::launch::async, [&] { return receiver->Receive(60000) == nullptr; });
    // A timeout here is the wanted result: it shows that Receive is still waiting when the
    // interrupt comes, rather than having returned early.
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    receiver->Interrupt();
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_TRUE(waiting.get());
    // The interrupt is lasting: a Receive begun after it must also return null at once instead of
    // waiting its minute.
    auto later = std::async(std::launch::async, [&] { return receiver->Receive(60000) == nullptr; });
    ASSERT_EQ(later.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_TRUE(later.get());
    // The interrupted receiver must be gone before its name can be opened again.
    receiver.reset();
    EXPECT_TRUE(MessageChannelReceiver::Open(ChannelKind::WindowTitle, u"stand-in", ec)) << ec.message();
}

TEST_F(MessageChannelTest, NoReceiverNoTarget) {
    EXPECT_FALSE(MessageChannelTarget::Find(ChannelKind::WindowTitle, u"nobody"));
    std::error_code ec;
    // The path can be worked out without any receiver, which lets the test put a file of its own
    // there.
    std::string path = platform::MessageChannelPath(ChannelKind::WindowTitle, u"nobody", ec);
    ASSERT_FALSE(ec);
    // A plain file of that name is no channel, and a receiver will not replace it.
    WriteFile(path, "x");
    EXPECT_FALSE(MessageChannelTarget::Find(ChannelKind::WindowTitle, u"nobody"));
    EXPECT_FALSE(MessageChannelReceiver::Open(ChannelKind::WindowTitle, u"nobody", ec));
}

}  // namespace
