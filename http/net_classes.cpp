/*
 * Registers, once per process, the names by which the HTTP request, proxy settings, HTTP client,
 * anti-freeze and cookie manager can have their properties set. Each entry pairs a property name
 * with a setter lambda. The request and proxy entries are built first because the client entry
 * links them in as nested objects. RegisterNetClasses is the only way in, and it guards Register
 * with a once flag.
 */
#include "http/net_classes.h"

#include <mutex>

#include "core/definitions.h"
#include "http/anti_freeze.h"
#include "http/cookies.h"
#include "http/http_client.h"

namespace pogoda {
namespace {

void Register() {
    TClassRegistry& registry = ClassRegistry();

    TClassInfo& request = registry.Register("TNetHTTPRequest", nullptr);
    // Some setters go through methods, such as SetContentLength here and SetProxyPort and
    // SetProxyServer below, so those methods' side effects apply; the others write the field
    // directly.
    request
        .Property("ContentLength", [](TNetHTTPRequest& r, int32_t v) { r.SetContentLength(v); })
        .Property("ContentRangeEnd", [](TNetHTTPRequest& r, uint32_t v) { r.ContentRangeEnd = v; })
        .Property("ContentRangeStart",
                  [](TNetHTTPRequest& r, uint32_t v) { r.ContentRangeStart = v; })
        .Property("ContentType", [](TNetHTTPRequest& r, std::string v) { r.ContentType = v; })
        .Property("Accept", [](TNetHTTPRequest& r, std::string v) { r.Accept = v; })
        .Property("BasicAuthentication",
                  [](TNetHTTPRequest& r, bool v) { r.BasicAuthentication = v; })
        .Property("UserAgent", [](TNetHTTPRequest& r, std::string v) { r.UserAgent = v; });

    TClassInfo& proxy = registry.Register("TNetProxyConnectionInfo", nullptr);
    proxy
        .Property("BasicAuthentication",
                  [](TNetProxyConnectionInfo& p, bool v) { p.BasicAuthentication = v; })
        .Property("ProxyPort", [](TNetProxyConnectionInfo& p, int32_t v) { p.SetProxyPort(v); })
        .Property("ProxyServer",
                  [](TNetProxyConnectionInfo& p, std::string v) { p.SetProxyServer(v); });

    // Request and ProxyParams are registered as objects reached through a getter that returns a
    // pointer into the client, so their properties are set on the client's own instances through
    // the request and proxy entries above.
    TClassInfo& http = registry.Register<TNetHTTP>(nullptr);
    // MaxLineAction takes exactly one of its two listed names, while HTTPOptions is an unsigned
    // value whose named members are the three listed flags.
    http.Enum("MaxLineAction", [](TNetHTTP& h, TNetMaxLineAction v) { h.MaxLineAction = v; },
              {{"maException", maException}, {"maSplit", maSplit}})
        .Property("ReadTimeout", [](TNetHTTP& h, int32_t v) { h.ReadTimeout = v; })
        .Property("AllowCookies", [](TNetHTTP& h, bool v) { h.AllowCookies = v; })
        .Set("HTTPOptions", [](TNetHTTP& h, unsigned v) { h.HTTPOptions = v; },
             {{"hoInProcessAuth", hoInProcessAuth},
              {"hoKeepOrigProtocol", hoKeepOrigProtocol},
              {"hoForceEncodeParams", hoForceEncodeParams}})
        .Property("CookieManager",
                  [](TNetHTTP& h, TNetCookieManager* m) { h.SetCookieManager(m); })
        .Property("OnWork", [](TNetHTTP& h, TWorkEvent e) { h.OnWork = e; })
        .Property("OnWorkBegin", [](TNetHTTP& h, TWorkBeginEvent e) { h.OnWorkBegin = e; })
        .Property("OnWorkEnd", [](TNetHTTP& h, TWorkEndEvent e) { h.OnWorkEnd = e; })
        .Property("OnStatus", [](TNetHTTP& h, TNetStatusEvent e) { h.OnStatus = e; })
        .Object("Request", [](TNetHTTP& h) { return &h.Request(); }, request)
        .Object("ProxyParams", [](TNetHTTP& h) { return &h.ProxyParams(); }, proxy);

    registry.Register<TNetAntiFreeze>(nullptr)
        .Property("Active", [](TNetAntiFreeze& a, bool v) { a.Active = v; })
        .Property("IdleTimeOut", [](TNetAntiFreeze& a, int32_t v) { a.IdleTimeOut = v; })
        .Property("OnlyWhenIdle", [](TNetAntiFreeze& a, bool v) { a.OnlyWhenIdle = v; });

    registry.Register<TNetCookieManager>(nullptr)
        .Property("OnCreate", [](TNetCookieManager& m, TOnManagerEvent e) { m.OnCreate = e; })
        .Property("OnDestroy", [](TNetCookieManager& m, TOnManagerEvent e) { m.OnDestroy = e; })
        .Property("OnNewCookie",
                  [](TNetCookieManager& m, TOnNewCookieEvent e) { m.OnNewCookie = e; });
}

}  // namespace

void RegisterNetClasses() {
    // std::call_once runs Register for the first caller only, and other callers wait until it
    // ends; if Register throws, the flag stays unset and the next call tries again.
    static std::once_flag once;
    std::call_once(once, Register);
}

}  // namespace pogoda
