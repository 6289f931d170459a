#pragma once
// The runner's side of the progress connection: one loopback TCP client per
// run, held by a ProgressConnection from the connection step until reporting
// is closed. Writes never block the job on a missing main program: a client
// that could not connect, or whose write failed, stays closed and every later
// send is skipped.
#include <cstdint>
#include <memory>

#include "jobrunner/ProgressPort.h"
#include "jobrunner/ProgressRecords.h"
#include "platform/LoopbackClient.h"

namespace jobrunner {

struct ProgressConnection {
    std::unique_ptr<platform::LoopbackClient> socket;  // null until connected once
};

enum class ProgressListener { Connected, Missing, Foreign };

// Creates the client in the holder and connects to 127.0.0.1:port, waiting at
// most timeoutMs. The reports name the user's files: only a listener owned by
// the user's own account is kept (any user may open an unprivileged port
// first). A failed or refused connect leaves the unconnected client there.
ProgressListener ConnectProgressSocket(ProgressConnection& holder, uint16_t port, int timeoutMs);

// Connects client to 127.0.0.1:port when a listener of this user is there.
ProgressListener ConnectToOwnListener(platform::LoopbackClient& client, uint16_t port, int timeoutMs);

// How long one report may wait for the main program to take it; after that
// the job goes on without progress, as when nobody listens.
inline constexpr int kProgressSendTimeoutMs = 5000;
// What the system may hold of reports the main program has not read yet: a
// main program that stops reading is noticed after this much, not megabytes.
inline constexpr int kProgressSendBufferBytes = 64 * 1024;

// One 45-byte message (0x02 and the record) when the holder has a connected client.
void SendEstimateCall(ProgressConnection* holder, const EstimateCallRecord& record);
// One 2097-byte message (0x01 and the record) likewise.
void SendJobInfo(ProgressConnection* holder, const JobInfoRecord& record);

}  // namespace jobrunner
