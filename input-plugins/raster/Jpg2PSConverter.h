#pragma once
// RasterInput's converter: one JPEG source and the PostScript made from it,
// handed out in pieces of the caller's size. The buffered method writes the
// whole job into memory at once; the streamed method runs a writer thread
// that writes the EPS into a pipe while the host reads it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <string>
#include <thread>

#include "BufferedJpegPage.h"

namespace ipn {

class Jpg2PSConverter {
public:
    explicit Jpg2PSConverter(int method);
    ~Jpg2PSConverter();
    Jpg2PSConverter(const Jpg2PSConverter&) = delete;
    Jpg2PSConverter& operator=(const Jpg2PSConverter&) = delete;

    // Keeps the path (at most 259 bytes), scans the header and produces the
    // output (buffered) or starts the writer (streamed, once). False when the
    // file cannot be opened.
    bool PrepareConversion(const char* path);

    // Copies the next piece into buffer (at most *size bytes), sets *size to
    // the bytes copied; 1 with the last piece, else 0.
    unsigned ReadConvertedData(char* buffer, unsigned* size);

    int Method() const { return m_method; }
    const JpegHeaderScan& Header() const { return m_header; }

private:
    void StartWriter();
    void StopWriter();

    int m_method;
    std::string m_path;
    JpegHeaderScan m_header;
    // Buffered method.
    std::string m_output;
    size_t m_cursor = 0;
    // Streamed method: the pipe's read end (the writer owns the other), the
    // writer and its end signal.
    int m_readEnd = -1;
    bool m_started = false;
    bool m_ended = false;
    std::thread m_writer;
    // The write event, shared with the writer so that it outlives a writer
    // that is let go.
    struct WriteEvent {
        std::mutex lock;
        std::condition_variable signal;
        bool set = false;
    };
    std::shared_ptr<WriteEvent> m_writeEvent = std::make_shared<WriteEvent>();
};

}  // namespace ipn
