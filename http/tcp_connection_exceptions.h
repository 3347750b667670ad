/*
 * Declares the exception types that the buffered TCP connection, its client and their buffers
 * raise, plus the message texts that go with them. Each POGODA_EXCEPTION line names a new type and
 * the base it derives from, so a handler can catch one error or a whole group.
 */
#pragma once

// Exceptions of the buffered TCP connection and client, and of their buffers.

#include "http/exceptions.h"

namespace pogoda {

POGODA_EXCEPTION(ENetTCPConnectionError, ENetException);
POGODA_EXCEPTION(ENetNotConnected, ENetTCPConnectionError);
POGODA_EXCEPTION(ENetNotEnoughDataInBuffer, ENetTCPConnectionError);
POGODA_EXCEPTION(ENetNoDataToRead, ENetTCPConnectionError);
POGODA_EXCEPTION(ENetFileNotFound, ENetTCPConnectionError);
// These last three derive straight from ENetException, not from ENetTCPConnectionError, so a
// handler for ENetTCPConnectionError does not catch a read timeout, an over-long line or a second
// connect.
POGODA_EXCEPTION(ENetReadTimeout, ENetException);
POGODA_EXCEPTION(ENetReadLnMaxLineLengthExceeded, ENetException);
POGODA_EXCEPTION(ENetAlreadyConnected, ENetException);

namespace messages {
inline constexpr const char* kNotConnected = "Not Connected";
inline constexpr const char* kNotEnoughData = "Not enough data in buffer.";
inline constexpr const char* kNoDataToRead = "No data to read.";
inline constexpr const char* kReadTimeout = "Read Timeout";
inline constexpr const char* kMaxLineLengthExceeded = "Max line length exceeded.";
inline constexpr const char* kAlreadyConnected = "Already connected.";
}  // namespace messages

}  // namespace pogoda
