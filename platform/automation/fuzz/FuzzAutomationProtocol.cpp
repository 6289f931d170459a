// The reply decoder of the automation line protocol (what a host process
// answers), the request decoder and the fake host serving a request.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FakeHost.h"
#include "platform/automation/Protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace platform::automation;
    const std::string line(reinterpret_cast<const char*>(data), size);
    WireRequest request;
    request.id = 7;
    request.op = "call";
    request.member = "GetPoint";
    request.args = {AutoArg{int32_t(0), true}, AutoArg{int32_t(0), true}, AutoArg{AutoVariant(), false}};
    try {
        DecodeReply(line, request);
    } catch (const AutomationError&) {
    }
    WireRequest decoded;
    std::string error;
    if (DecodeRequest(line, decoded, error)) {
        const auto host = CFakeHost::FromText(
            R"({"progIds": {"Word.Application": "app"}, "objects": {"app": {"6": {"get": {"t": "obj", "v": "app"}},
                "23": {"get": {"t": "bool", "v": -1}, "put": true}, "0": {"items": [{"t": "i4", "v": 1}]},
                "112": {"call": {"t": "empty"}, "out": {"0": {"t": "i4", "v": 3}}}}}})");
        host->Serve(line);
    }
    return 0;
}
