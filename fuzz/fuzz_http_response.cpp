// Arbitrary bytes as the server's answer to two Gets on one client, through an in-memory
// transport that hands them out in uneven slices: status lines, header blocks, every body
// framing, kept connections and what a first answer leaves behind for the second.
#include <cstddef>
#include <cstdint>

#include "core/exceptions.h"
#include "core/streams.h"
#include "fuzz/memory_transport.h"
#include "http/http_client.h"

using namespace pogoda;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMemoryTransport transport(data, size);
    TNetHTTP http(nullptr);
    http.SetIOHandler(&transport);
    for (int i = 0; i < 2; ++i) {
        TMemoryStream body;
        try {
            http.Get("http://informer.example/tobolsk/4.png", &body);
        } catch (const Exception&) {
            // Every failure must be one of the client's exceptions; anything else escapes.
        }
    }
    return 0;
}
