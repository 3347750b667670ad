/*
 * Reads a response's headers into its fields: Location, Server, Proxy-Connection, the
 * Content-Range bounds, and every WWW-Authenticate and Proxy-Authenticate line, followed by the
 * entity headers.
 */
#include <limits>

#include "core/exceptions.h"
#include "core/text.h"
#include "http/header_info.h"
#include "http/text_helpers.h"

namespace pogoda {

namespace {

// Strict: a bound that is not an unsigned 32-bit integer raises EConvertError.
uint32_t StrictRangeBound(const std::string& text) {
    const int64_t value = StrToInt64(text);
    if (value < 0 || value > std::numeric_limits<uint32_t>::max()) {
        throw EConvertError(Format(messages::kInvalidInteger, text));
    }
    return static_cast<uint32_t>(value);
}

}  // namespace

TNetResponseHeaderInfo::TNetResponseHeaderInfo() { TNetResponseHeaderInfo::Clear(); }

void TNetResponseHeaderInfo::Clear() {
    Location.clear();
    Server.clear();
    TNetEntityHeaderInfo::Clear();
}

void TNetResponseHeaderInfo::ReadFromHeaders() {
    const TNetHeaderList& h = HeaderLines();
    Location = h.GetHeader("Location");
    Server = h.GetHeader("Server");
    ProxyConnection = h.GetHeader("Proxy-Connection");
    std::string range = h.GetHeader("Content-Range");
    if (!range.empty()) {
        // "bytes 0-499/1234" drops the unit, then takes 0 before - and 499 before /. Unlike the
        // request's Range, a bound that does not parse raises here.
        TakeToken(range, " ");
        ContentRangeStart = StrictRangeBound(TakeToken(range, "-"));
        ContentRangeEnd = StrictRangeBound(TakeToken(range, "/"));
    }
    // Both lists are emptied first, so lines from an earlier response do not remain beside the new
    // ones.
    m_wwwAuthenticate.Clear();
    h.ExtractAll("WWW-Authenticate", &m_wwwAuthenticate);
    m_proxyAuthenticate.Clear();
    h.ExtractAll("Proxy-Authenticate", &m_proxyAuthenticate);
    ReadEntityHeaders();
}

}  // namespace pogoda
