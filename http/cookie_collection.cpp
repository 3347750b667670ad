/*
 * Indexes a store's cookies by domain and then by name under a reader/writer lock. The domain
 * index maps each domain to a TNetCookieList owned by the store, and that list maps cookie names
 * to cookies. LinkCookie enters a new cookie or merges it into the one already stored under that
 * key. Unlink, called from a cookie's destructor, removes the entry that holds the cookie.
 */
#include "http/cookies.h"

namespace pogoda {

namespace {

// The cast is unchecked; each entry's object is taken to be a per-domain list.
TNetCookieList& DomainList(const TNetCookieList& index, int i) {
    return *static_cast<TNetCookieList*>(index.Objects(i));
}

}  // namespace

TNetCookies::TNetCookies(TPersistent* owner)
    : TOwnedCollection(owner, ItemClass<TNetCookieRFC2109>()) {}

// Per-domain lists are never removed when they empty; they are freed only here.
TNetCookies::~TNetCookies() {
    // The cookies leave the index while it still exists.
    Clear();
    for (int i = 0; i < m_domainIndex.Count(); ++i) delete &DomainList(m_domainIndex, i);
}

TNetCookieRFC2109* TNetCookies::NewRFC2109Cookie() { return new TNetCookieRFC2109(this); }

TNetCookieRFC2965* TNetCookies::NewRFC2965Cookie() { return new TNetCookieRFC2965(this); }

// The lock is held on return and needs a matching UnlockDomainIndex with the same access, which
// TNetDomainIndexLock guarantees.
TNetCookieList& TNetCookies::LockDomainIndex(TNetLockAccess access) {
    if (access == caRead) {
        m_lock.BeginRead();
    } else {
        m_lock.BeginWrite();
    }
    return m_domainIndex;
}

void TNetCookies::UnlockDomainIndex(TNetLockAccess access) {
    if (access == caRead) {
        m_lock.EndRead();
    } else {
        m_lock.EndWrite();
    }
}

void TNetCookies::LinkCookie(TNetCookieRFC2109* cookie) {
    // Lookup and insert happen under one write lock, so two links for one new domain cannot each
    // add a list.
    const TNetDomainIndexLock lock(*this, caReadWrite);
    int domain = m_domainIndex.IndexOf(cookie->Domain);
    if (domain < 0) domain = m_domainIndex.AddObject(cookie->Domain, new TNetCookieList);
    TNetCookieList& names = DomainList(m_domainIndex, domain);
    const int name = names.IndexOf(cookie->Name);
    if (name < 0) {
        names.AddObject(cookie->Name, cookie);
        return;
    }
    // The stored cookie keeps its place in the index and takes over the newcomer's data; detaching
    // the newcomer first stops its destructor from calling Unlink while this lock is held.
    names.CookieAt(name)->Assign(cookie);
    cookie->SetCollection(nullptr);
    delete cookie;
}

void TNetCookies::Unlink(TNetNetscapeCookie* cookie) {
    const TNetDomainIndexLock lock(*this, caReadWrite);
    const int domain = m_domainIndex.IndexOf(cookie->Domain);
    if (domain >= 0) {
        TNetCookieList& names = DomainList(m_domainIndex, domain);
        const int name = names.IndexOf(cookie->Name);
        // An entry under the same key that holds another cookie is left alone.
        if (name >= 0 && names.Objects(name) == cookie) {
            names.Delete(name);
            return;
        }
    }
    // Taking over another cookie's data can change the domain or name the cookie was
    // entered under; the entry is then found by the cookie itself, so none is left dangling.
    for (int i = 0; i < m_domainIndex.Count(); ++i) {
        TNetCookieList& names = DomainList(m_domainIndex, i);
        const int name = names.IndexOfObject(cookie);
        if (name >= 0) {
            names.Delete(name);
            return;
        }
    }
}

}  // namespace pogoda
