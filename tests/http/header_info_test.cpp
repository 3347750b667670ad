#include <gtest/gtest.h>

#include "core/exceptions.h"
#include "fixed_time_zone.h"
#include "http/header_info.h"

namespace pogoda {
namespace {

std::vector<std::string> Lines(const TNetHeaderList& h) {
    std::vector<std::string> lines;
    for (int i = 0; i < h.Count(); ++i) lines.push_back(h.Strings(i));
    return lines;
}

TEST(RequestHeaderInfo, FreshRecordWritesThreeLines) {
    TNetRequestHeaderInfo request;
    request.WriteToHeaders();
    EXPECT_EQ(Lines(request.HeaderLines()),
              (std::vector<std::string>{"Content-Type: text/html", "Accept: text/html, */*",
                                        "User-Agent: Mozilla/3.0 (compatible; Net Library)"}));
    EXPECT_FALSE(request.ContentLengthKnown);
}

TEST(RequestHeaderInfo, WritesRangesDatesAndAuthorization) {
    const FixedTimeZone zone(UtcPlus6Zone);
    TNetRequestHeaderInfo request;
    request.Host = "informer.example:8080";
    request.SetContentLength(12);
    request.LastModified = EncodeDate(1994, 11, 6) + EncodeTime(8, 49, 37, 0);
    request.ContentRangeStart = 100;
    request.BasicAuthentication = true;
    request.Username = "Aladdin";
    request.Password = "open sesame";
    request.CustomHeaders().Add("Accept: image/png");
    request.CustomHeaders().Add("X-Extra: 1");
    request.WriteToHeaders();
    const TNetHeaderList& h = request.HeaderLines();
    EXPECT_EQ(h.GetHeader("Content-Length"), "12");
    EXPECT_EQ(h.GetHeader("Host"), "informer.example:8080");
    EXPECT_EQ(h.GetHeader("If-Modified-Since"), "Sun, 6 Nov 1994 08:49:37 +0600");
    EXPECT_EQ(h.GetHeader("Range"), "bytes=100-");
    EXPECT_EQ(h.GetHeader("Authorization"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    EXPECT_EQ(h.GetHeader("X-Extra"), "1");
    // The custom Accept line is replaced in place by the record's own.
    EXPECT_EQ(h.GetHeader("Accept"), "text/html, */*");
    ASSERT_NE(request.Authenticator(), nullptr);

    request.ContentRangeEnd = 199;
    request.WriteToHeaders();
    EXPECT_EQ(request.HeaderLines().GetHeader("Range"), "bytes=100-199");
}

TEST(RequestHeaderInfo, ReadsRange) {
    TNetRequestHeaderInfo request;
    request.HeaderLines().Add("Range: bytes=5-x");
    request.ReadFromHeaders();
    EXPECT_EQ(request.ContentRangeStart, 5u);
    EXPECT_EQ(request.ContentRangeEnd, 0u);
}

TEST(ResponseHeaderInfo, ReadsRealisticBlock) {
    const FixedTimeZone zone(UtcPlus6Zone);
    TNetResponseHeaderInfo response;
    response.HeaderLines().SetText(
        "Server: nginx/1.22.1\r\n"
        "Date: Sun, 06 Nov 1994 08:49:37 GMT\r\n"
        "Content-Type: image/png\r\n"
        "Content-Length:  5000 \r\n"
        "Last-Modified: Sat, 05 Nov 1994 10:00:00 +0300\r\n"
        "Connection: keep-alive\r\n"
        "WWW-Authenticate: Basic realm=\"a\"\r\n"
        "WWW-Authenticate: Digest realm=\"b\",\r\n"
        "  nonce=\"x\"\r\n"
        "Content-Range: bytes 10-20/100\r\n"
        "Pragma: no-cache\r\n");
    response.ReadFromHeaders();
    EXPECT_EQ(response.Server, "nginx/1.22.1");
    EXPECT_EQ(response.ContentType, "image/png");
    EXPECT_EQ(response.ContentLength(), 5000);
    EXPECT_TRUE(response.ContentLengthKnown);
    EXPECT_EQ(response.Connection, "keep-alive");
    EXPECT_EQ(response.Pragma, "no-cache");
    EXPECT_NEAR(response.Date, EncodeDate(1994, 11, 6) + EncodeTime(14, 49, 37, 0), 1e-9);
    EXPECT_NEAR(response.LastModified, EncodeDate(1994, 11, 5) + EncodeTime(13, 0, 0, 0), 1e-9);
    EXPECT_EQ(response.ContentRangeStart, 10u);
    EXPECT_EQ(response.ContentRangeEnd, 20u);
    ASSERT_EQ(response.WWWAuthenticate().Count(), 2);
    EXPECT_EQ(response.WWWAuthenticate().Strings(1), "Digest realm=\"b\", nonce=\"x\"");
    EXPECT_EQ(response.Location, "");
}

TEST(ResponseHeaderInfo, ContentLength) {
    const struct {
        const char* block;
        int32_t length;
        bool known;
    } cases[] = {{"Content-Length: 0\r\n", 0, true},
                 {"Server: x\r\n", -1, false},
                 {"Content-Length:  12 \r\n", 12, true},
                 {"Content-Length: twelve\r\n", -1, false},
                 {"Content-Length: 99999999999\r\n", -1, false}};
    for (const auto& c : cases) {
        TNetResponseHeaderInfo response;
        response.HeaderLines().SetText(c.block);
        response.ReadFromHeaders();
        EXPECT_EQ(response.ContentLength(), c.length) << c.block;
        EXPECT_EQ(response.ContentLengthKnown, c.known) << c.block;
    }
}

TEST(ResponseHeaderInfo, ExpiresAsSecondsOrDate) {
    const FixedTimeZone zone(UtcPlus6Zone);
    const struct {
        const char* value;
        double daysFromNow;  // NAN: a date, not a count
    } cases[] = {{"0", 0}, {"3600", 1.0 / 24}, {"86400", 1}, {"172800", 2}, {"-60", -60.0 / 86400}};
    for (const auto& c : cases) {
        TNetResponseHeaderInfo response;
        response.HeaderLines().Add(std::string("Expires: ") + c.value);
        const TDateTime before = Now();
        response.ReadFromHeaders();
        const TDateTime after = Now();
        EXPECT_GE(response.Expires, before + c.daysFromNow - 1e-9) << c.value;
        EXPECT_LE(response.Expires, after + c.daysFromNow + 1e-9) << c.value;
    }
    TNetResponseHeaderInfo response;
    response.HeaderLines().Add("Expires: -1");
    response.ReadFromHeaders();
    EXPECT_NEAR(response.Expires, 6.0 / 24, 1e-9);
}

TEST(ResponseHeaderInfo, BadContentRangeRaises) {
    TNetResponseHeaderInfo response;
    response.HeaderLines().Add("Content-Range: bytes x-20/100");
    try {
        response.ReadFromHeaders();
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'x' is not a valid integer value");
    }
}

TEST(HeaderInfo, CopyTo) {
    TNetRequestHeaderInfo source;
    source.Accept = "image/png";
    source.Username = "ann";
    source.ContentType = "image/png";
    source.HeaderLines().Add("X: 1");

    TNetRequestHeaderInfo request;
    source.CopyTo(&request);
    EXPECT_EQ(request.Accept, "image/png");
    EXPECT_EQ(request.Username, "ann");
    EXPECT_EQ(request.ContentType, "text/html");  // entity fields are not copied between requests

    TNetResponseHeaderInfo response;
    source.CopyTo(&response);
    EXPECT_EQ(response.ContentType, "image/png");
    EXPECT_EQ(response.HeaderLines().Count(), 1);

    TNetProxyConnectionInfo proxy;
    try {
        source.CopyTo(&proxy);
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Cannot assign a TNetRequestHeaderInfo to a TNetProxyConnectionInfo");
    }
}

TEST(ProxyConnectionInfo, BasicCredentialsAndServerChange) {
    TNetProxyConnectionInfo proxy;
    proxy.SetProxyServer("proxy.example");
    proxy.SetProxyPort(3128);
    proxy.ProxyUsername = "Aladdin";
    proxy.ProxyPassword = "open sesame";
    TNetHeaderList headers;
    proxy.SetHeaders(headers);
    EXPECT_EQ(headers.Count(), 0);

    proxy.BasicAuthentication = true;
    proxy.SetHeaders(headers);
    EXPECT_EQ(headers.GetHeader("Proxy-Authorization"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    proxy.SetProxyServer("PROXY.example");
    EXPECT_NE(proxy.Authenticator(), nullptr);
    proxy.SetProxyPort(8080);
    EXPECT_EQ(proxy.Authenticator(), nullptr);
}

}  // namespace
}  // namespace pogoda
