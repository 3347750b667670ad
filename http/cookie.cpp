/*
 * Parses server cookie text into cookie objects and writes it back in server and client form.
 * ParseCookieText splits the text on ";", takes the first entry as name=value, upper-cases the
 * attribute names and hands them to the virtual LoadAttributes chain, where Netscape, RFC 2109 and
 * RFC 2965 each read their own attributes. RFC 2109 cookies derive MaxAge from an expiry date and
 * an expiry date from max-age. A cookie held by a TNetCookies store takes itself out of the
 * store's index when destroyed.
 */
#include <cmath>

#include "core/text.h"
#include "http/cookies.h"
#include "http/exceptions.h"
#include "http/internet_date.h"
#include "http/text_helpers.h"

namespace pogoda {

namespace {

// TDateTime counts days, so a day fraction times this gives seconds.
constexpr double kSecondsPerDay = 86400.0;

// Attribute entries are "NAME=value" or a bare "FLAG".
std::string AttributeValue(const TStringList& attributes, std::string_view name) {
    // The first entry whose text before its first "=" matches wins, ignoring case; the value keeps
    // any later "=". A missing attribute and an empty value both give "".
    for (int i = 0; i < attributes.Count(); ++i) {
        const std::string& entry = attributes.Strings(i);
        const size_t equals = entry.find('=');
        if (equals != std::string::npos && AnsiSameText(std::string_view(entry).substr(0, equals), name)) {
            return entry.substr(equals + 1);
        }
    }
    return {};
}

// Only a whole entry matches, so "SECURE=x" is not the flag.
bool HasFlag(const TStringList& attributes, std::string_view flag) {
    for (int i = 0; i < attributes.Count(); ++i) {
        if (AnsiSameText(attributes.Strings(i), flag)) return true;
    }
    return false;
}

void SplitAttributes(const std::string& text, TStringList& attributes) {
    // Text with no ";" goes to SetText as it stands, without trimming.
    if (SubstringPos(";", text) == 0) {
        attributes.SetText(text);
        return;
    }
    std::string rest = text;
    while (SubstringPos(";", rest) > 0) attributes.Add(Trim(TakeToken(rest, ";")));
    if (!rest.empty()) attributes.Add(Trim(rest));
}

// A repeated attribute keeps the value of its first occurrence.
void NormaliseAttributes(TStringList& attributes) {
    // Because the value is looked up again over the whole list, "path=/a" followed by "Path=/b"
    // leaves two entries "PATH=/a".
    for (int i = 0; i < attributes.Count(); ++i) {
        const std::string& entry = attributes.Strings(i);
        const size_t equals = entry.find('=');
        if (equals == std::string::npos) {
            attributes.SetStrings(i, UpperCase(entry));
        } else {
            const std::string name = entry.substr(0, equals);
            attributes.SetStrings(i, UpperCase(name) + "=" + AttributeValue(attributes, name));
        }
    }
}

// Dates stay within years 1..9999, so the count always fits.
int64_t SecondsFromNow(TDateTime date) {
    // A date 1.5 days ahead gives 129600; a past date gives a negative count.
    return static_cast<int64_t>(std::trunc((date - Now()) * kSecondsPerDay));
}

}  // namespace

// Returns null when the object is not a TNetCookieRFC2109, as for the per-domain lists the domain
// index holds.
TNetCookieRFC2109* TNetCookieList::CookieAt(int index) const {
    return dynamic_cast<TNetCookieRFC2109*>(Objects(index));
}

// TNetNetscapeCookie

TNetNetscapeCookie::TNetNetscapeCookie(TCollection* collection) : TCollectionItem(collection) {}

// Only a collection that is a TNetCookies has an index; a cookie detached with
// SetCollection(nullptr) skips Unlink.
TNetNetscapeCookie::~TNetNetscapeCookie() {
    if (auto* store = dynamic_cast<TNetCookies*>(Collection())) store->Unlink(this);
}

// Any other source is ignored. The data passes through the server form, so RawText, name, value
// and every attribute are replaced; Style is copied last because LoadAttributes can change it.
void TNetNetscapeCookie::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TNetCookieRFC2109*>(source);
    if (other == nullptr) return;
    std::string text = other->CookieText();
    // The server form leaves out "name=" when the value is empty; without it the first
    // attribute would be read as the name.
    if (other->Value.empty()) text = other->Name + "=" + (text.empty() ? "" : "; " + text);
    ParseCookieText(text);
    Style = other->Style;
}

void TNetNetscapeCookie::ParseCookieText(const std::string& text) {
    // With unchanged text nothing is parsed again, and Name, Value and attributes keep their
    // current values.
    if (text == RawText) return;
    RawText = text;
    TStringList attributes;
    SplitAttributes(text, attributes);
    Name.clear();
    Value.clear();
    // The first entry is removed before normalisation, so the cookie name is neither upper-cased
    // nor read as an attribute; without "=" in it, Name stays empty.
    if (attributes.Count() > 0) {
        const std::string& first = attributes.Strings(0);
        const size_t equals = first.find('=');
        if (equals != std::string::npos) Name = first.substr(0, equals);
        Value = AttributeValue(attributes, Name);
        attributes.Delete(0);
    }
    NormaliseAttributes(attributes);
    LoadAttributes(attributes);
}

// Empty fields are left out: Name "a", Value "1", Path "/", Domain ".x.com" and Style 1 give "a=1;
// path=/; domain=.x.com".
std::string TNetNetscapeCookie::CookieText() const {
    std::string text = AppendCookieAttribute(Name, Value, "");
    text = AppendCookieAttribute("path", Path, std::move(text));
    if (Style == 0) text = AppendCookieAttribute("expires", Expires, std::move(text));
    text = AppendCookieAttribute("domain", Domain, std::move(text));
    if (Secure) text = AppendCookieFlag("secure", std::move(text));
    return text;
}

void TNetNetscapeCookie::SetExpiryText(const std::string& text) { Expires = text; }

std::string TNetNetscapeCookie::ClientCookieText() const { return Name + "=" + Value; }

bool TNetNetscapeCookie::MatchesHost(const std::string& host) const {
    if (IsIPv4Text(host)) return Domain == host;
    if (IsHostNameText(host)) return IsHostNameText(Domain) ? Domain == host : Domain == DomainOfHost(host);
    return SameText(Domain, DomainOfHost(host));
}

void TNetNetscapeCookie::LoadAttributes(const TStringList& attributes) {
    Path = AttributeValue(attributes, "PATH");
    // Each quote is stripped on its own, so a path quoted on one side only loses that quote.
    if (Path.starts_with('"')) Path.erase(0, 1);
    if (Path.ends_with('"')) Path.pop_back();
    SetExpiryText(AttributeValue(attributes, "EXPIRES"));
    Domain = AttributeValue(attributes, "DOMAIN");
    Secure = HasFlag(attributes, "SECURE");
}

// TNetCookieRFC2109

TNetCookieRFC2109::TNetCookieRFC2109(TCollection* collection) : TNetNetscapeCookie(collection) {
    Style = 1;
}

// max-age is written only when there is no Expires text.
std::string TNetCookieRFC2109::CookieText() const {
    std::string text = TNetNetscapeCookie::CookieText();
    if (MaxAge >= 0 && Expires.empty()) text = AppendCookieAttribute("max-age", IntToStr(MaxAge), std::move(text));
    text = AppendCookieAttribute("comment", Comment, std::move(text));
    return AppendCookieAttribute("version", Version, std::move(text));
}

// A date in the past makes MaxAge negative; when the date cannot be converted, MaxAge keeps its
// old value.
void TNetCookieRFC2109::SetExpiryText(const std::string& text) {
    if (!text.empty()) {
        try {
            MaxAge = SecondsFromNow(InternetDateToLocal(text));
        } catch (const Exception&) {
            // The expiry text is kept even when the time zone is unknown.
        }
    }
    TNetNetscapeCookie::SetExpiryText(text);
}

// The base call sets MaxAge through SetExpiryText, and the next line replaces it with the MAX-AGE
// value, or -1 when that is absent or not an integer.
void TNetCookieRFC2109::LoadAttributes(const TStringList& attributes) {
    TNetNetscapeCookie::LoadAttributes(attributes);
    MaxAge = StrToIntDef(AttributeValue(attributes, "MAX-AGE"), -1);
    Version = AttributeValue(attributes, "VERSION");
    Comment = AttributeValue(attributes, "COMMENT");
    if (Expires.empty()) {
        Style = 0;
        // With max-age 3600 and no expires, Expires becomes the date one hour (3600/86400 of a
        // day) from now, and Style 0 makes the server form write it.
        if (MaxAge >= 0) SetExpiryText(FormatInternetDate(Now() + static_cast<double>(MaxAge) / kSecondsPerDay));
    }
}

// TNetCookieRFC2965

TNetCookieRFC2965::TNetCookieRFC2965(TCollection* collection) : TNetCookieRFC2109(collection) {
    Style = 2;
}

void TNetCookieRFC2965::SetPortAt(int index, int32_t port) {
    // With two ports held, index 2 appends and index 3 raises.
    if (index < 0 || static_cast<size_t>(index) > PortList.size()) {
        throw ENetException(messages::kIndexOutOfRange);
    }
    if (static_cast<size_t>(index) == PortList.size()) {
        PortList.push_back(port);
    } else {
        PortList[static_cast<size_t>(index)] = port;
    }
}

void TNetCookieRFC2965::LoadAttributes(const TStringList& attributes) {
    TNetCookieRFC2109::LoadAttributes(attributes);
    CommentURL = AttributeValue(attributes, "CommentURL");
    Discard = HasFlag(attributes, "DISCARD");
    const std::string ports = AttributeValue(attributes, "Port");
    // A Port value without surrounding quotes is ignored.
    if (ports.empty()) {
        SetPortAt(0, 80);
    } else if (ports.starts_with('"') && ports.ends_with('"')) {
        TStringList items;
        // A lone quote passes both tests; the size guard then gives an empty list and port 80.
        // "\"80,8080\"" gives 80 and 8080.
        items.SetCommaText(ports.size() >= 2 ? ports.substr(1, ports.size() - 2) : "");
        if (items.Count() == 0) SetPortAt(0, 80);
        // StrToInt raises EConvertError for an item that is not an integer.
        for (int i = 0; i < items.Count(); ++i) SetPortAt(i, StrToInt(items.Strings(i)));
    }
}

}  // namespace pogoda
