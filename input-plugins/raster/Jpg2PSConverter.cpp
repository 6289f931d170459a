// The converter object, its pipe and the writer thread.
#include "Jpg2PSConverter.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include "EpsSink.h"
#include "Level2EpsWriter.h"

namespace ipn {

namespace {

// The writer's sink: the pipe's write end. A write that finds the read end
// closed (the host closed early) fails with EPIPE instead of a signal, which
// stays blocked on the writer thread.
class PipeSink final : public EpsSink {
public:
    explicit PipeSink(int fd) : m_fd(fd) {}

protected:
    bool Deliver(const char* data, size_t n) override
    {
        while (n > 0) {
            ssize_t written = write(m_fd, data, n);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            data += written;
            n -= static_cast<size_t>(written);
        }
        return true;
    }
    void Close() override
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

void DiscardPendingPipeSignal()
{
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    timespec none{0, 0};
    while (sigtimedwait(&pipeOnly, nullptr, &none) == SIGPIPE) {
    }
}

constexpr auto kWriterStopLimit = std::chrono::seconds(30);

}  // namespace

Jpg2PSConverter::Jpg2PSConverter(int method) : m_method(method) {}

Jpg2PSConverter::~Jpg2PSConverter()
{
    StopWriter();
}

bool Jpg2PSConverter::PrepareConversion(const char* path)
{
    if (path == nullptr)
        return false;
    m_path.assign(path, strnlen(path, 259));
    if (!ScanJpegHeader(m_path.c_str(), m_header))
        return false;
    if (m_method == 0) {
        m_output = BufferedJob(m_path, m_header);
        m_cursor = 0;
        return true;
    }
    if (!m_started)
        StartWriter();
    return m_started;
}

void Jpg2PSConverter::StartWriter()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return;
    m_readEnd = ends[0];
    const int writeEnd = ends[1];  // the writer owns it from here
    std::string path = m_path;
    try {
        m_writer = std::thread([event = m_writeEvent, path, writeEnd] {
            sigset_t pipeOnly;
            sigemptyset(&pipeOnly);
            sigaddset(&pipeOnly, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipeOnly, nullptr);
            {
                PipeSink sink(writeEnd);
                RunStreamedWriter(path.c_str(), sink);
                sink.Finish();
            }
            DiscardPendingPipeSignal();
            std::lock_guard<std::mutex> hold(event->lock);
            event->set = true;
            event->signal.notify_all();
        });
    } catch (const std::system_error&) {
        close(writeEnd);
        close(m_readEnd);
        m_readEnd = -1;
        return;
    }
    m_started = true;
}

void Jpg2PSConverter::StopWriter()
{
    // The read end goes first: a writer blocked on a full pipe then fails
    // with EPIPE and finishes at once.
    if (m_readEnd >= 0)
        close(m_readEnd);
    m_readEnd = -1;
    if (!m_writer.joinable())
        return;
    bool finished;
    {
        std::unique_lock<std::mutex> hold(m_writeEvent->lock);
        finished = m_writeEvent->signal.wait_for(hold, kWriterStopLimit, [this] { return m_writeEvent->set; });
    }
    if (finished)
        m_writer.join();
    else
        m_writer.detach();  // a source on a file system that stopped answering
}

unsigned Jpg2PSConverter::ReadConvertedData(char* buffer, unsigned* size)
{
    if (size == nullptr)
        return 1;
    const unsigned capacity = buffer != nullptr ? *size : 0;
    if (m_method == 0) {
        size_t remaining = m_output.size() - m_cursor;
        if (capacity >= remaining) {
            if (remaining > 0)
                std::memcpy(buffer, m_output.data() + m_cursor, remaining);
            m_cursor = m_output.size();
            *size = static_cast<unsigned>(remaining);
            return 1;
        }
        if (capacity > 0)
            std::memcpy(buffer, m_output.data() + m_cursor, capacity);
        m_cursor += capacity;
        return 0;
    }
    if (m_ended || m_readEnd < 0) {
        *size = 0;
        return 1;
    }
    // Fills the buffer unless the writer's end closes first.
    unsigned got = 0;
    while (got < capacity) {
        ssize_t n = read(m_readEnd, buffer + got, capacity - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_ended = true;
            break;
        }
        got += static_cast<unsigned>(n);
    }
    *size = got;
    return m_ended ? 1 : 0;
}

}  // namespace ipn
