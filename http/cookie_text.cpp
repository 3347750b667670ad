/*
 * Builds cookie text from attribute pairs and classifies host text; DomainCoversHost decides which
 * stored domains a request host receives cookies from.
 */
#include "core/text.h"
#include "http/cookies.h"
#include "http/text_helpers.h"

namespace pogoda {

std::string AppendCookieAttribute(std::string_view attribute, std::string_view value,
                                  std::string text) {
    // An empty value drops the whole pair, name included.
    if (value.empty()) return text;
    if (!text.empty()) text += "; ";
    text.append(attribute).append("=").append(value);
    return text;
}

std::string AppendCookieFlag(std::string_view flag, std::string text) {
    if (!text.empty()) text += "; ";
    text.append(flag);
    return text;
}

bool IsIPv4Text(std::string_view s) {
    std::string rest = Trim(s);
    for (int part = 0; part < 4; ++part) {
        int32_t value = 0;
        if (!TryStrToInt(TakeToken(rest, "."), value) || value < 0 || value > 255) return false;
    }
    return true;
}

// Any text not starting with "." and not an IPv4 address counts, the empty string included.
bool IsHostNameText(std::string_view s) { return !(s.starts_with('.') || IsIPv4Text(s)); }

bool DomainCoversHost(std::string_view domain, std::string_view host) {
    if (AnsiSameText(domain, host)) return true;
    // An address has no subdomains.
    if (IsIPv4Text(host) || IsIPv4Text(domain)) return false;
    if (domain.starts_with('.')) domain.remove_prefix(1);
    if (domain.empty()) return false;
    if (AnsiSameText(domain, host)) return true;
    // Host "x.a.com" with domain "a.com": the character before the suffix is ".", so it matches;
    // in "evil-a.com" that character is "-", so it does not.
    return host.size() > domain.size() && host[host.size() - domain.size() - 1] == '.' &&
           AnsiSameText(host.substr(host.size() - domain.size()), domain);
}

std::string DomainOfHost(const std::string& host) {
    const size_t dot = host.find('.');
    return dot == std::string::npos ? host : host.substr(dot);
}

}  // namespace pogoda
