/*
 * Converts the entity headers of an HTTP message between raw header lines and typed fields.
 * ReadFromHeaders parses m_headerLines into the fields. WriteToHeaders clears the lines, rebuilds
 * them from the fields that hold a value and then appends the custom lines. Clear sets the fields
 * back to their defaults, and AssignTo copies one record into another.
 */
#include "core/text.h"
#include "http/header_info.h"
#include "http/internet_date.h"

namespace pogoda {

namespace {

constexpr double kSecondsPerDay = 86400.0;

// A whole number of seconds counts from now, whatever its size; -1 and anything else is a
// date.
TDateTime ReadExpires(const std::string& value) {
    int64_t seconds = 0;
    // TDateTime counts days here, so "3600" gives Now() + 3600 / 86400, about 0.0417 days ahead;
    // any text that is not a whole number is parsed as an Internet date instead.
    if (TryStrToInt64(value, seconds) && seconds != -1) {
        return Now() + static_cast<double>(seconds) / kSecondsPerDay;
    }
    return InternetDateToLocal(value);
}

}  // namespace

TNetEntityHeaderInfo::TNetEntityHeaderInfo() {
    // When a header is written, a line longer than 1024 columns is wrapped into continuation
    // lines.
    m_headerLines.SetFoldWidth(1024);
    // The qualified call runs this class's Clear whatever a derived class overrides, leaving
    // ContentType "text/html" and the length unknown.
    TNetEntityHeaderInfo::Clear();
}

void TNetEntityHeaderInfo::SetContentLength(int32_t value) {
    m_contentLength = value;
    // Any negative length, -1 in particular, marks the length as unknown, and WriteEntityHeaders
    // then leaves Content-Length out; 0 counts as a known length.
    ContentLengthKnown = value >= 0;
}

void TNetEntityHeaderInfo::Clear() {
    m_headerLines.Clear();
    Connection.clear();
    ContentEncoding.clear();
    ContentLanguage.clear();
    // Going through SetContentLength keeps ContentLengthKnown false together with the -1.
    SetContentLength(-1);
    ContentRangeEnd = 0;
    ContentRangeStart = 0;
    ContentType = "text/html";
    ContentVersion.clear();
    Date = 0;
    Expires = 0;
    LastModified = 0;
}

void TNetEntityHeaderInfo::ReadFromHeaders() { ReadEntityHeaders(); }

void TNetEntityHeaderInfo::WriteToHeaders() { WriteEntityHeaders(); }

void TNetEntityHeaderInfo::ReadEntityHeaders() {
    const TNetHeaderList& h = m_headerLines;
    Connection = h.GetHeader("Connection");
    ContentVersion = h.GetHeader("Content-Version");
    ContentEncoding = h.GetHeader("Content-Encoding");
    ContentLanguage = h.GetHeader("Content-Language");
    // An absent header reads as an empty string, so ContentType ends up empty rather than
    // "text/html" when the message has none.
    ContentType = h.GetHeader("Content-Type");
    // Blanks are trimmed first, so " 42 " gives 42; a missing or non-numeric value becomes -1 and
    // therefore unknown.
    SetContentLength(StrToIntDef(Trim(h.GetHeader("Content-Length")), -1));
    Date = InternetDateToLocal(h.GetHeader("Date"));
    LastModified = InternetDateToLocal(h.GetHeader("Last-Modified"));
    Expires = ReadExpires(h.GetHeader("Expires"));
    Pragma = h.GetHeader("Pragma");
}

void TNetEntityHeaderInfo::WriteEntityHeaders() {
    TNetHeaderList& h = m_headerLines;
    // The lines are rebuilt from scratch, so a raw line that no field stands behind is dropped.
    h.Clear();
    const auto setIfAny = [&h](std::string_view name, const std::string& value) {
        if (!value.empty()) h.SetHeader(name, value);
    };
    setIfAny("Connection", Connection);
    setIfAny("Content-Version", ContentVersion);
    setIfAny("Content-Encoding", ContentEncoding);
    setIfAny("Content-Language", ContentLanguage);
    setIfAny("Content-Type", ContentType);
    // A length of 0 is written too, since only negative values mean unknown.
    if (m_contentLength >= 0) h.SetHeader("Content-Length", IntToStr(m_contentLength));
    setIfAny("Cache-control", CacheControl);
    // A zero date counts as unset and is left out.
    if (Date > 0) h.SetHeader("Date", FormatInternetDate(Date));
    if (Expires > 0) h.SetHeader("Expires", FormatInternetDate(Expires));
    setIfAny("Pragma", Pragma);
    // Custom lines go verbatim, without folding.
    if (m_customHeaders.Count() > 0) h.SetText(h.Text() + m_customHeaders.Text());
}

void TNetEntityHeaderInfo::AssignTo(TPersistent* dest) const {
    auto* target = dynamic_cast<TNetEntityHeaderInfo*>(dest);
    // A target of another class is handed to the base class's AssignTo.
    if (target == nullptr) {
        TPersistent::AssignTo(dest);
        return;
    }
    target->m_headerLines.Assign(&m_headerLines);
    target->ContentEncoding = ContentEncoding;
    target->ContentLanguage = ContentLanguage;
    // SetContentLength keeps the target's ContentLengthKnown in step with the copied length.
    target->SetContentLength(m_contentLength);
    target->ContentRangeEnd = ContentRangeEnd;
    target->ContentRangeStart = ContentRangeStart;
    target->ContentType = ContentType;
    target->ContentVersion = ContentVersion;
    target->Date = Date;
    target->Expires = Expires;
    target->LastModified = LastModified;
}

}  // namespace pogoda
