// The guard's reading of a request's framing: where a request ends, and what is refused before
// Qt HTTP Server's parser sees it. Each case runs twice, fed at once and fed a byte at a time,
// because those are two paths through the reader.

#include "web/request_framing.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using Kind = FramingVerdict::Kind;

struct Case
{
    const char* what;
    std::string bytes;
    Kind kind;
    int status = 0; // when refused
};

FramingVerdict feedAll(RequestFraming& f, const std::string& bytes, bool byteByByte,
                       int64_t& consumed)
{
    consumed = 0;
    if (!byteByByte) {
        const FramingVerdict v =
            f.feed(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
        consumed = v.used;
        return v;
    }
    FramingVerdict v;
    for (size_t i = 0; i < bytes.size(); ++i) {
        v = f.feed(QByteArrayView(bytes.data() + i, 1));
        if (v.kind != Kind::NeedMore) {
            consumed = static_cast<int64_t>(i) + v.used;
            return v;
        }
    }
    return v;
}

const std::string kGet = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";

std::vector<Case> cases()
{
    FramingLimits limits;
    return {
        {"a plain GET", kGet, Kind::Complete},
        {"a GET with bare line feeds", "GET /a?b=c HTTP/1.0\nHost: x\n\n", Kind::Complete},
        {"empty lines before the request", "\r\n\r\n" + kGet, Kind::Complete},
        {"a POST with its body", "POST /login HTTP/1.1\r\nContent-Length: 5\r\n\r\nab=cd",
         Kind::Complete},
        {"a POST whose body is still coming",
         "POST /login HTTP/1.1\r\nContent-Length: 10\r\n\r\nab", Kind::NeedMore},
        {"a head not yet ended", "GET / HTTP/1.1\r\nHost: x\r\n", Kind::NeedMore},
        {"another method", "DELETE / HTTP/1.1\r\n\r\n", Kind::Refuse, 405},
        {"no method at all", "/ HTTP/1.1\r\n\r\n", Kind::Refuse, 400},
        {"a method that is no name", "G3T / HTTP/1.1\r\n\r\n", Kind::Refuse, 400},
        {"HTTP/2 in clear", "GET / HTTP/2.0\r\n\r\n", Kind::Refuse, 505},
        {"no version", "GET / FTP\r\n\r\n", Kind::Refuse, 400},
        {"an absolute address", "GET http://x/ HTTP/1.1\r\n\r\n", Kind::Refuse, 400},
        {"a space in the address", "GET /a b HTTP/1.1\r\n\r\n", Kind::Refuse, 400},
        {"a byte above ASCII in the address", "GET /\xc3\xa9 HTTP/1.1\r\n\r\n", Kind::Refuse, 400},
        {"a fragment", "GET /#x HTTP/1.1\r\n\r\n", Kind::Refuse, 400},
        {"an address too long",
         "GET /" + std::string(limits.maxTargetBytes, 'a') + " HTTP/1.1\r\n\r\n", Kind::Refuse,
         414},
        {"a header of a megabyte",
         "GET / HTTP/1.1\r\nX-Big: " + std::string(1 << 20, 'a') + "\r\n\r\n", Kind::Refuse, 431},
        {"too many header fields",
         [] {
             std::string s = "GET / HTTP/1.1\r\n";
             for (int i = 0; i < 100; ++i)
                 s += "X-" + std::to_string(i) + ": 1\r\n";
             return s + "\r\n";
         }(),
         Kind::Refuse, 431},
        {"a folded header", "GET / HTTP/1.1\r\nX: a\r\n b\r\n\r\n", Kind::Refuse, 400},
        {"a header without a colon", "GET / HTTP/1.1\r\nHost\r\n\r\n", Kind::Refuse, 400},
        {"a space before the colon", "GET / HTTP/1.1\r\nHost : x\r\n\r\n", Kind::Refuse, 400},
        {"a control character in a value", "GET / HTTP/1.1\r\nX: a\x01z\r\n\r\n", Kind::Refuse,
         400},
        {"a NUL in a value", std::string("GET / HTTP/1.1\r\nX: a\0z\r\n\r\n", 26), Kind::Refuse,
         400},
        {"a lone carriage return", "GET / HTTP/1.1\r\nX: a\rb\r\n\r\n", Kind::Refuse, 400},
        {"a body too large", "POST / HTTP/1.1\r\nContent-Length: 999999999999\r\n\r\n",
         Kind::Refuse, 413},
        {"a length that is no number", "POST / HTTP/1.1\r\nContent-Length: 1e3\r\n\r\n",
         Kind::Refuse, 400},
        {"a negative length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", Kind::Refuse, 400},
        {"two lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\nx",
         Kind::Refuse, 400},
        {"a body in chunks", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
         Kind::Refuse, 501},
        {"an upgrade", "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: upgrade\r\n\r\n",
         Kind::Refuse, 400},
    };
}

TEST(RequestFraming, FindsTheEndOfARequestOrRefusesIt)
{
    for (const Case& c : cases()) {
        for (const bool byteByByte : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (byteByByte ? " (byte by byte)" : " (at once)"));
            RequestFraming f;
            int64_t consumed = 0;
            const FramingVerdict v = feedAll(f, c.bytes, byteByByte, consumed);
            EXPECT_EQ(v.kind, c.kind);
            if (c.kind == Kind::Refuse) {
                EXPECT_EQ(v.status, c.status) << v.reason.toStdString();
            }
            if (c.kind == Kind::Complete) {
                EXPECT_EQ(consumed, static_cast<int64_t>(c.bytes.size()));
            }
        }
    }
}

TEST(RequestFraming, SaysWhereARequestEndsWhenMoreFollowsAndReadsTheNextAfterAReset)
{
    RequestFraming f;
    const std::string two = kGet + "GET /b HTTP/1.1\r\n\r\n";
    FramingVerdict v = f.feed(QByteArrayView(two.data(), static_cast<qsizetype>(two.size())));
    ASSERT_EQ(v.kind, Kind::Complete);
    EXPECT_EQ(v.used, static_cast<int64_t>(kGet.size()));
    // Without a reset, more bytes are an error of the caller's.
    EXPECT_EQ(f.feed("x").kind, Kind::Refuse);
    f.reset();
    const std::string rest = two.substr(kGet.size());
    v = f.feed(QByteArrayView(rest.data(), static_cast<qsizetype>(rest.size())));
    EXPECT_EQ(v.kind, Kind::Complete);
    EXPECT_EQ(v.used, static_cast<int64_t>(rest.size()));
}

TEST(RequestFraming, ABodyIsCountedAcrossChunksAndEndsExactly)
{
    RequestFraming f;
    EXPECT_EQ(f.feed("POST /login HTTP/1.1\r\nContent-Length: 7\r\n\r\nuser").kind, Kind::NeedMore);
    EXPECT_TRUE(f.inBody());
    const FramingVerdict v = f.feed("=abGET");
    ASSERT_EQ(v.kind, Kind::Complete);
    EXPECT_EQ(v.used, 3); // "=ab"; "GET" belongs to a next request
}
// Mangled requests (bytes flipped, cut, doubled) give the same verdict however the network cuts
// them into chunks, and never read outside what they are given (the sanitizer build checks).
TEST(RequestFraming, ChunkingNeverChangesTheVerdictOfMangledRequests)
{
    std::mt19937 random(42);
    const std::vector<Case> all = cases();
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = all[random() % all.size()].bytes.substr(0, 4096);
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const size_t at = random() % bytes.size();
            switch (random() % 4) {
            case 0:
                bytes[at] = static_cast<char>(random() % 256);
                break;
            case 1:
                bytes.erase(at, 1 + random() % 8);
                break;
            case 2:
                bytes.insert(at, bytes.substr(at, 1 + random() % 16));
                break;
            default:
                bytes.insert(at, random() % 2 ? "\r\n" : ":");
                break;
            }
        }
        RequestFraming whole;
        const FramingVerdict once =
            whole.feed(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
        RequestFraming pieces;
        FramingVerdict chunked;
        int64_t offset = 0;
        while (offset < static_cast<int64_t>(bytes.size())) {
            const int64_t n =
                std::min<int64_t>(1 + random() % 7, static_cast<int64_t>(bytes.size()) - offset);
            chunked = pieces.feed(QByteArrayView(bytes.data() + offset, static_cast<qsizetype>(n)));
            if (chunked.kind != Kind::NeedMore) {
                chunked.used += offset;
                break;
            }
            offset += n;
        }
        SCOPED_TRACE(bytes.substr(0, 200));
        ASSERT_EQ(once.kind, chunked.kind);
        ASSERT_EQ(once.status, chunked.status);
        if (once.kind == Kind::Complete) {
            ASSERT_EQ(once.used, chunked.used);
        }
    }
}
} // namespace
