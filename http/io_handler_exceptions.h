#pragma once

// Exceptions of the socket I/O handler and its connect wait.

#include "http/exceptions.h"

namespace pogoda {

POGODA_EXCEPTION(ENetClosedSocket, ENetException);
POGODA_EXCEPTION(ENetConnectTimeout, ENetException);
POGODA_EXCEPTION(ENetConnectException, ENetException);

namespace messages {
inline constexpr const char* kClosedSocket = "Disconnected.";
inline constexpr const char* kConnectTimeout = "Connect timed out.";
}  // namespace messages

}  // namespace pogoda
