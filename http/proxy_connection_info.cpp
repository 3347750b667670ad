/*
 * Holds the proxy server, port and credentials, and writes the Proxy-Authorization header from an
 * authenticator made when first needed. Changing the server or port drops that authenticator, so
 * the next SetHeaders builds a new one from the current credentials.
 */
#include "core/text.h"
#include "http/header_info.h"

namespace pogoda {

TNetProxyConnectionInfo::TNetProxyConnectionInfo() { Clear(); }

TNetProxyConnectionInfo::~TNetProxyConnectionInfo() = default;

void TNetProxyConnectionInfo::Clear() {
    m_proxyServer.clear();
    ProxyUsername.clear();
    ProxyPassword.clear();
    m_proxyPort = 0;
}

void TNetProxyConnectionInfo::SetAuthenticator(std::unique_ptr<TNetAuthentication> value) {
    m_authenticator = std::move(value);
}

void TNetProxyConnectionInfo::SetProxyPort(int32_t value) {
    if (value != m_proxyPort) m_authenticator.reset();
    m_proxyPort = value;
}

void TNetProxyConnectionInfo::SetProxyServer(const std::string& value) {
    // Server names compare case-insensitively, so changing only the letter case keeps the
    // authenticator.
    if (!AnsiSameText(value, m_proxyServer)) m_authenticator.reset();
    m_proxyServer = value;
}

void TNetProxyConnectionInfo::SetHeaders(TNetHeaderList& headers) {
    // A basic authenticator is built only when none is set, and it keeps the username and password
    // it was given until a server or port change drops it.
    if (!m_authenticator && BasicAuthentication) {
        m_authenticator = std::make_unique<TNetBasicAuthentication>();
        m_authenticator->SetUsername(ProxyUsername);
        m_authenticator->SetPassword(ProxyPassword);
    }
    if (!m_authenticator) return;
    const std::string value = m_authenticator->CredentialsValue();
    if (!value.empty()) headers.SetHeader("Proxy-Authorization", value);
}

void TNetProxyConnectionInfo::AssignTo(TPersistent* dest) const {
    auto* target = dynamic_cast<TNetProxyConnectionInfo*>(dest);
    if (target == nullptr) {
        TPersistent::AssignTo(dest);
        return;
    }
    target->ProxyPassword = ProxyPassword;
    // Port and server go through the setters, so the target's authenticator is dropped whenever
    // either one differs from the target's own.
    target->SetProxyPort(m_proxyPort);
    target->SetProxyServer(m_proxyServer);
    target->ProxyUsername = ProxyUsername;
    target->BasicAuthentication = BasicAuthentication;
}

}  // namespace pogoda
