/*
 * Records XML writer calls on the caller's thread and plays them on a second thread, so that the
 * caller need not wait for the coding. Calls collect in m_open; Publish queues a full block in
 * m_full, and Run plays it on m_coder and returns it through m_free. HandOver marks the end of the
 * document, and WaitPlayed gives the coder back to the caller. When no thread can be had, the
 * calls reach the coder at once. A document begins with StartDocument, and its result comes from
 * Finish, Accepted or the verdict.
 */
#include "QueuedSxcWriter.h"

#include <base/GeoRect.h>
#include <base/WideString.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "ParkedThreads.h"
#include "XmlCalls.h"

namespace xmlutf {
namespace {

// A block is handed over once it holds this much (small, so the wait at the
// end of a part is short); the caller waits while this many blocks wait.
constexpr size_t kBlockBytes = 16 * 1024;
// At 16 KiB each, about 4 MiB of calls may wait.
constexpr size_t kMaxWaitingBlocks = 256;

// The answer for one document, set once by the playing thread. It is shared, so a holder can still
// wait on it after the writer has moved on to another document.
class CSxcVerdict final : public ISxcVerdict {
public:
  void Set(bool accepted) {
    std::lock_guard lock(m_mutex);
    m_accepted = accepted;
    m_done = true;
    m_doneFlag.store(true, std::memory_order_release);
    m_changed.notify_all();
  }
  bool Wait() const override {
    SpinThenWait([this] { return m_doneFlag.load(std::memory_order_acquire); }, m_mutex, m_changed,
                 [this] { return m_done; });
    return m_accepted;
  }

private:
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  bool m_done = false;
  bool m_accepted = false;
  std::atomic<bool> m_doneFlag{false};
};

// While m_playing holds, m_coder and m_failure belong to Run. m_open, m_started and m_handedOver
// are the caller's and have no lock, so calls must come from one thread at a time.
class CQueuedSxcWriter final : public IXmlSxcWriter {
public:
  explicit CQueuedSxcWriter(std::unique_ptr<IXmlSxcWriter> coder) : m_coder(std::move(coder)) {}
  ~CQueuedSxcWriter() override {
    HandOver();
    WaitPlayed();
  }

  int32_t StartDocument(const XmlWriterOptions* options) override;
  int32_t EndDocument() override;
  int32_t StartElement(const char16_t* name) override { return NamedCall(kStartElement, name); }
  int32_t EndElement(const char16_t* name) override { return NamedCall(kEndElement, name); }
  int32_t BeginAttribute(const char16_t* name) override { return NamedCall(kBeginAttribute, name); }
  int32_t EndAttribute() override {
    if (!m_started)
      return 1;
    if (!m_playing)
      return m_coder->EndAttribute();
    Out().Values(kEndAttribute);
    return Sent();
  }
  int32_t WriteColorARGB(int32_t alpha, int32_t red, int32_t green, int32_t blue) override {
    return ValueCall(kColorARGB, alpha, red, green, blue);
  }
  int32_t WriteColorRGB(int32_t red, int32_t green, int32_t blue) override {
    return ValueCall(kColorRGB, red, green, blue);
  }
  int32_t WriteColorRGB(uint32_t packed) override { return ValueCall(kColorPacked, packed); }
  int32_t WriteRect(const CGeoRect& rect) override {
    return ValueCall(kRect, rect.left, rect.top, rect.right, rect.bottom);
  }
  int32_t WriteMatrix(const float matrix[6]) override {
    std::array<float, 6> values;
    // As a parameter the matrix is only a pointer; the array carries its six values into the
    // block.
    std::memcpy(values.data(), matrix, sizeof(float) * 6);
    return ValueCall(kMatrix, values);
  }
  int32_t WritePoint(double x, double y) override { return ValueCall(kPoint, x, y); }
  int32_t WriteLong(int32_t value) override { return ValueCall(kLong, value); }
  int32_t WriteDouble(double value) override { return ValueCall(kDouble, value); }
  int32_t WriteInt(int32_t value) override { return ValueCall(kInt, value); }
  int32_t WriteBool(bool value) override { return ValueCall(kBool, static_cast<uint16_t>(value ? 1 : 0)); }
  int32_t WriteString(const CWideString& text) override { return WriteText(text.GetText(), text.GetLength(), 0); }
  int32_t WriteAnsiText(const char* text, int32_t length) override;
  int32_t WriteText(const char16_t* text, int32_t length, int32_t mode) override;
  int32_t WriteStream(IEosStream* source) override { return source ? 1 : 5; }
  int32_t WriteRaw(const char*, int32_t) override { return 1; }

  SxcMemoryResult Finish(std::vector<uint8_t>& destination, size_t limit) override {
    if (m_started)
      EndDocument();
    WaitPlayed();
    // A queued call has already returned 0, so this is where its failure comes out.
    if (m_failure != 0)
      return SxcMemoryResult::Failed;
    return m_coder->Finish(destination, limit);
  }
  // Waiting also hands over the end of the document, so ask only after EndDocument.
  bool Accepted() const override {
    // The thread's share ends first (the coder's state is the caller's again after it).
    const_cast<CQueuedSxcWriter*>(this)->WaitPlayed();
    return !m_started && m_failure == 0 && m_coder->Accepted();
  }
  // Null when no thread plays the document; Accepted then gives the answer.
  std::shared_ptr<const ISxcVerdict> Verdict() const override { return m_verdict; }

private:
  CallWriter Out() { return CallWriter(*m_open); }
  // After a call is in the open block: hands the block over once it is full.
  int32_t Sent() {
    if (m_open->size >= kBlockBytes)
      Publish();
    // Means queued, not coded; the coder's own code is kept in m_failure.
    return 0;
  }
  int32_t NamedCall(Call call, const char16_t* name) {
    if (!m_started || !name || !*name)
      return 1;
    if (!m_playing) {
      switch (call) {
      case kStartElement: return m_coder->StartElement(name);
      case kEndElement: return m_coder->EndElement(name);
      default: return m_coder->BeginAttribute(name);
      }
    }
    size_t length = 1;
    while (name[length] != 0)
      ++length;
    Out().Wide(call, name, length);
    return Sent();
  }
  template <typename... T>
  int32_t ValueCall(Call call, const T&... values) {
    if (!m_started)
      return 1;
    Out().Values(call, values...);
    if (m_playing)
      return Sent();
    // No thread plays the calls: this one is played at once.
    CallReader in(*m_open);
    const int32_t code = Play(in, in.Tag());
    m_open->size = 0;
    return code;
  }
  int32_t Play(CallReader& in, Call call) { return PlayCall(*m_coder, in, call); }

  void Publish();
  // Plays the blocks on the kept thread until the document is handed over
  // and every block is played; then ends the coder's document.
  void Run();
  // Hands over the open block and the end of the document.
  void HandOver();
  // Waits until the thread is through with the document.
  void WaitPlayed();
  // An empty block with room for a full one; null without memory.
  static std::unique_ptr<Block> NewBlock();

  std::unique_ptr<IXmlSxcWriter> m_coder;
  std::shared_ptr<CSxcVerdict> m_verdict;  // of the document the thread plays
  bool m_started = false;
  bool m_handedOver = false;
  bool m_playing = false;  // a thread plays the calls; else they go to the coder at once
  int32_t m_failure = 0;   // the first code a played call answered (the thread's until WaitPlayed)
  std::unique_ptr<Block> m_open;

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<std::unique_ptr<Block>> m_full;
  std::vector<std::unique_ptr<Block>> m_free;
  bool m_ending = false;
  bool m_ended = false;
  bool m_callerWaits = false;
  bool m_playerWaits = false;
  std::atomic<size_t> m_published{0};  // for the spinning waits
  size_t m_taken = 0;
  std::atomic<bool> m_endingFlag{false};
  std::atomic<bool> m_endedFlag{false};
};

std::unique_ptr<Block> CQueuedSxcWriter::NewBlock() {
  try {
    auto block = std::make_unique<Block>();
    // A block is full at 16384 bytes, but the call that crosses the mark is still added: at 16380,
    // a 40-byte call ends at 16420, inside the 16640 given here.
    block->capacity = kBlockBytes + 256;
    block->bytes = std::make_unique_for_overwrite<char[]>(block->capacity);
    return block;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int32_t CQueuedSxcWriter::StartDocument(const XmlWriterOptions* options) {
  // An earlier document has to be played out, because the coder and the state reset below are
  // shared with its thread.
  HandOver();
  WaitPlayed();
  m_started = false;
  m_failure = 0;
  m_verdict.reset();
  if (!m_open && !(m_open = NewBlock()))
    return 8;
  m_open->size = 0;
  const int32_t code = m_coder->StartDocument(options);
  if (code != 0)
    return code;
  m_started = true;
  m_ending = m_ended = m_handedOver = false;
  m_endingFlag.store(false);
  m_endedFlag.store(false);
  // Run compares this count with m_taken, so the two restart together.
  m_published.store(0);
  m_taken = 0;
  try {
    m_verdict = std::make_shared<CSxcVerdict>();
  } catch (const std::bad_alloc&) {
    return 0;  // the calls go to the coder at once
  }
  // Run may start before this returns, so all it reads is set up above.
  m_playing = RunOnParkedThread([this] { Run(); });
  // Nobody would set the verdict, and a waiter on it would block for good.
  if (!m_playing)
    m_verdict.reset();
  return 0;
}

int32_t CQueuedSxcWriter::EndDocument() {
  if (!m_started)
    return 1;
  m_started = false;
  if (!m_playing)
    return m_coder->EndDocument();
  // The caller goes on while the thread plays the rest; Finish, Accepted or the verdict waits for
  // it.
  HandOver();
  return 0;
}

int32_t CQueuedSxcWriter::WriteText(const char16_t* text, int32_t length, int32_t mode) {
  if (!m_started)
    return 1;
  if (!m_playing)
    return m_coder->WriteText(text, length, mode);
  // Null has a tag of its own, as no length can be taken from it. A negative length means the text
  // ends at its zero.
  if (!text)
    Out().Values(kNullText);
  else
    Out().Wide(kText, text, length < 0 ? std::char_traits<char16_t>::length(text) : static_cast<size_t>(length), mode);
  return Sent();
}

int32_t CQueuedSxcWriter::WriteAnsiText(const char* text, int32_t length) {
  if (!m_started)
    return 1;
  if (!m_playing)
    return m_coder->WriteAnsiText(text, length);
  if (!text)
    Out().Values(kNullAnsiText);
  else
    Out().Narrow(kAnsiText, text, length < 0 ? std::strlen(text) : static_cast<size_t>(length));
  return Sent();
}

void CQueuedSxcWriter::Publish() {
  if (!m_playing || m_open->size == 0)
    return;
  std::unique_lock lock(m_mutex);
  // Holds the caller back so that a slow coder cannot let the queue grow without bound. Run sees
  // m_callerWaits under the same lock and wakes it after taking a block.
  if (m_full.size() >= kMaxWaitingBlocks) {
    m_callerWaits = true;
    m_changed.wait(lock, [this] { return m_full.size() < kMaxWaitingBlocks; });
    m_callerWaits = false;
  }
  std::unique_ptr<Block> next;
  if (!m_free.empty()) {
    next = std::move(m_free.back());
    m_free.pop_back();
  } else if (!(next = NewBlock())) {
    return;  // without memory for another block the open one keeps growing
  }
  m_full.push_back(std::move(m_open));
  m_open = std::move(next);
  m_published.fetch_add(1, std::memory_order_release);
  // Run sets m_playerWaits under this lock after finding m_full empty, so a false value means it
  // will see the new block unasked and no wake-up is lost.
  const bool wake = m_playerWaits;
  lock.unlock();
  if (wake)
    m_changed.notify_all();
}

void CQueuedSxcWriter::HandOver() {
  if (!m_playing || m_handedOver)
    return;
  m_handedOver = true;
  // Before m_ending, because Run stops once that is set and m_full is empty; and outside the lock,
  // which Publish takes itself.
  Publish();
  std::lock_guard lock(m_mutex);
  m_ending = true;
  m_endingFlag.store(true, std::memory_order_release);
  if (m_playerWaits)
    m_changed.notify_all();
}

void CQueuedSxcWriter::WaitPlayed() {
  if (!m_playing)
    return;
  HandOver();
  SpinThenWait([this] { return m_endedFlag.load(std::memory_order_acquire); }, m_mutex, m_changed,
               [this] { return m_ended; });
  // Run no longer touches this object, so the coder and m_failure are the caller's again.
  m_playing = false;
}

void CQueuedSxcWriter::Run() {
  for (;;) {
    std::unique_ptr<Block> block;
    // Only a guess without the lock, to avoid a costly sleep; the test under the mutex decides.
    SpinFor([this] {
      return m_published.load(std::memory_order_acquire) != m_taken || m_endingFlag.load(std::memory_order_acquire);
    });
    {
      std::unique_lock lock(m_mutex);
      if (m_full.empty() && !m_ending) {
        m_playerWaits = true;
        m_changed.wait(lock, [this] { return !m_full.empty() || m_ending; });
        m_playerWaits = false;
      }
      // Empty at this point implies m_ending, so every queued block has been played.
      if (m_full.empty()) {
        lock.unlock();
        const int32_t code = m_coder->EndDocument();
        if (code != 0 && m_failure == 0)
          m_failure = code;
        // Before m_ended, because the caller may then drop m_verdict or the whole writer.
        m_verdict->Set(m_failure == 0 && m_coder->Accepted());
        lock.lock();
        m_ended = true;
        m_endedFlag.store(true, std::memory_order_release);
        // Notified under the lock: the caller may free this writer once it sees m_ended.
        m_changed.notify_all();
        return;
      }
      block = std::move(m_full.front());
      m_full.pop_front();
      ++m_taken;
      if (m_callerWaits)
        m_changed.notify_all();
    }
    CallReader in(*block);
    // Played without the lock, so the caller can queue more meanwhile. A failed call does not stop
    // the rest, and the first code is kept.
    while (in.More()) {
      const int32_t code = Play(in, in.Tag());
      if (code != 0 && m_failure == 0)
        m_failure = code;
    }
    block->size = 0;
    std::lock_guard lock(m_mutex);
    m_free.push_back(std::move(block));
  }
}

}  // namespace

// Takes over the coder; the result is a raw pointer the caller must delete, or null without a
// coder or memory.
IXmlSxcWriter* CreateQueuedSxcWriter(std::unique_ptr<IXmlSxcWriter> coder) {
  if (!coder)
    return nullptr;
  return new (std::nothrow) CQueuedSxcWriter(std::move(coder));
}

}  // namespace xmlutf
