/*
 * Turns Set-Cookie and Set-Cookie2 header values into stored cookies and builds the Cookie header
 * for requests. An incoming value becomes a new cookie in the collection, is parsed, gets the
 * request host as its domain when it names none, is checked against the host and the OnNewCookie
 * handler, and is then linked into the index. An outgoing header first frees expired cookies under
 * the write lock, then reads the index under the read lock and collects the cookies that apply,
 * sorted by path.
 */
#include <memory>

#include "core/exceptions.h"
#include "core/text.h"
#include "http/cookies.h"
#include "http/internet_date.h"

namespace pogoda {

namespace {

// The path test is a plain text prefix: Path "/a" is sent for "/a/b" and for "/ab". Cookies with
// an empty path or value are never sent.
bool IsSentTo(const TNetCookieRFC2109& cookie, const TNetURI& uri, bool secure) {
    return !cookie.Path.empty() && uri.Path.starts_with(cookie.Path) &&
           (!cookie.Secure || secure) && !cookie.Value.empty();
}

}  // namespace

TNetCookieManager::TNetCookieManager(TComponent* owner)
    : TNetBaseComponent(owner), m_cookies(std::make_unique<TNetCookies>(this)) {
    NotifyCreate();
}

TNetCookieManager::~TNetCookieManager() {
    try {
        RemoveExpiredCookies();
    } catch (const Exception&) {
        // Without the time zone nothing can be judged expired; everything goes below anyway.
    }
    NotifyDestroy();
}

void TNetCookieManager::NotifyCreate() { OnCreate(this, m_cookies.get()); }

void TNetCookieManager::NotifyDestroy() { OnDestroy(this, m_cookies.get()); }

bool TNetCookieManager::ConfirmNewCookie(TNetCookieRFC2109* cookie) {
    // Accepted unless a handler clears the flag.
    bool accept = true;
    OnNewCookie(this, cookie, accept);
    return accept;
}

void TNetCookieManager::StoreSetCookie(const std::string& value, const std::string& host) {
    StoreParsedCookie(m_cookies->NewRFC2109Cookie(), value, host);
}

void TNetCookieManager::StoreSetCookie2(const std::string& value, const std::string& host) {
    StoreParsedCookie(m_cookies->NewRFC2965Cookie(), value, host);
}

void TNetCookieManager::StoreParsedCookie(TNetCookieRFC2109* cookie, const std::string& value,
                                          const std::string& host) {
    // Freed on every way out except being entered in the index.
    std::unique_ptr<TNetCookieRFC2109> pending(cookie);
    try {
        cookie->ParseCookieText(value);
    } catch (const EConvertError&) {
        // One unreadable cookie (a port list with a non-integer) is dropped; the others
        // and the exchange go on.
        return;
    }
    if (cookie->Domain.empty()) cookie->Domain = host;
    if (!cookie->MatchesHost(host) || !ConfirmNewCookie(cookie)) return;
    // Ownership passes on before linking, because LinkCookie may free the cookie when it merges it
    // into a stored one.
    pending.release();
    m_cookies->LinkCookie(cookie);
}

void TNetCookieManager::RemoveExpiredCookies() {
    TNetDomainIndexLock lock(*m_cookies, caReadWrite);
    const TDateTime now = Now();
    // Walking each domain backwards keeps the loop valid while a deletion removes entry i. An
    // expiry that cannot be converted raises out of here, and the lock guard still releases the
    // lock.
    for (int d = 0; d < lock.Index().Count(); ++d) {
        TNetCookieList& names = lock.Domain(d);
        for (int i = names.Count() - 1; i >= 0; --i) {
            TNetCookieRFC2109* cookie = names.CookieAt(i);
            // The destructor takes the write lock again and removes the entry.
            if (!cookie->Expires.empty() && now > InternetDateToLocal(cookie->Expires))
                delete cookie;
        }
    }
}

std::string TNetCookieManager::BuildCookieHeader(const TNetURI& uri, bool secure) {
    // Expired cookies are removed before the read lock is taken, since the removal needs the write
    // lock.
    RemoveExpiredCookies();
    TNetDomainIndexLock lock(*m_cookies, caRead);
    if (lock.Index().Count() == 0) return {};

    // Duplicates are accepted so cookies with equal paths all stay. Every collected path is a
    // prefix of uri.Path, so a longer path sorts after a shorter one: "/", "/a", "/a/b".
    TNetCookieList byPath;
    byPath.SetDuplicates(dupAccept);
    byPath.SetSorted(true);
    for (int d = 0; d < lock.Index().Count(); ++d) {
        // Whole domains are skipped first: ".a.com" covers "x.a.com", "b.com" does not.
        if (!DomainCoversHost(lock.Index().Strings(d), uri.Host)) continue;
        TNetCookieList& names = lock.Domain(d);
        for (int i = names.Count() - 1; i >= 0; --i) {
            TNetCookieRFC2109* cookie = names.CookieAt(i);
            if (IsSentTo(*cookie, uri, secure)) byPath.AddObject(cookie->Path, cookie);
        }
    }
    // Longest paths first; equal paths in the order collected.
    std::string header;
    for (int i = byPath.Count() - 1; i >= 0; --i) {
        if (!header.empty()) header += "; ";
        // Cookie b with Path "/a" and cookie a with Path "/" give "b=2; a=1".
        header += byPath.CookieAt(i)->ClientCookieText();
    }
    return header;
}

}  // namespace pogoda
