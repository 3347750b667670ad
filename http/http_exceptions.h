#pragma once

// Exceptions of the HTTP exchange.

#include <cstdint>
#include <string>

#include "http/exceptions.h"
#include "http/tcp_connection_exceptions.h"

namespace pogoda {

class ENetProtocolReplyError : public ENetException {
public:
    ENetProtocolReplyError(int32_t replyCode, std::string message)
        : ENetException(std::move(message)), ReplyCode(replyCode) {}
    const char* ClassName() const noexcept override { return "ENetProtocolReplyError"; }
    int32_t ReplyCode;
};

// An unsuccessful status; the message is the status line as received.
class ENetHTTPProtocolException : public ENetProtocolReplyError {
public:
    ENetHTTPProtocolException(int32_t replyCode, std::string message, std::string errorBody)
        : ENetProtocolReplyError(replyCode, std::move(message)), ErrorBody(std::move(errorBody)) {}
    const char* ClassName() const noexcept override { return "ENetHTTPProtocolException"; }
    std::string ErrorBody;
};

POGODA_EXCEPTION(ENetUnknownProtocol, ENetException);
// A connection error: there is no transport for the URL.
POGODA_EXCEPTION(ENetIOHandlerPropInvalid, ENetTCPConnectionError);

// A response went past one of the bounds the client keeps on what it holds or reads for
// itself (the caller's body stream aside); the connection is dropped.
POGODA_EXCEPTION(ENetResponseLimitExceeded, ENetException);
POGODA_EXCEPTION(ENetHeaderBlockTooLarge, ENetResponseLimitExceeded);
POGODA_EXCEPTION(ENetTooManyHeaderLines, ENetResponseLimitExceeded);
POGODA_EXCEPTION(ENetTooManyInterimAnswers, ENetResponseLimitExceeded);
POGODA_EXCEPTION(ENetTooManyTrailerLines, ENetResponseLimitExceeded);
// The request was abandoned (Abandon) while it was under way.
POGODA_EXCEPTION(ENetRequestAbandoned, ENetException);

namespace messages {
inline constexpr const char* kUndefinedSituation = "Undefined situation";
inline constexpr const char* kMethodRequiresVersion =
    "This request method is supported in HTTP 1.1";
inline constexpr const char* kInvalidIOHandler = "IOHandler value is not valid";
inline constexpr const char* kChunkStarted = "Chunk Started";
inline constexpr const char* kHeaderBlockTooLarge = "Header block larger than %d bytes.";
inline constexpr const char* kTooManyHeaderLines = "More than %d header lines.";
inline constexpr const char* kTooManyInterimAnswers = "More than %d answers of status 100.";
inline constexpr const char* kTooManyTrailerLines = "More than %d trailer lines.";
inline constexpr const char* kRequestAbandoned = "Request abandoned.";
}  // namespace messages

}  // namespace pogoda
