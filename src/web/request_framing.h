#pragma once

// Where one HTTP/1.x request ends in a connection's bytes, and whether it stays inside the
// server's limits. The connection guard feeds it each chunk before Qt HTTP Server's own parser
// sees the chunk, so a request that is too large, malformed or of a kind the server does not
// serve is answered here and never reaches that parser (which, in Qt 6.4, has no size limits
// and leaves the connection hanging after a parse error).
//
// Plain code over bytes; one object per connection, on that connection's thread.

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

struct FramingLimits
{
    int maxTargetBytes = 4096; // the request line's path and query
    int maxHeadBytes = 16384;  // request line and headers together
    int maxHeaderCount = 64;
    int64_t maxBodyBytes = 16384; // the only bodies are login forms
};

struct FramingVerdict
{
    enum class Kind
    {
        NeedMore, // everything so far is fine, the request is not complete yet
        Complete, // one whole request; used says how many of the fed bytes it took
        Refuse    // answer status and close the connection
    };
    Kind kind = Kind::NeedMore;
    int status = 0;    // when refused: 400, 405, 411, 413, 414, 431, 505
    QByteArray reason; // a short text for the answer's body
    int64_t used = 0;  // bytes of this chunk up to the end of the request
};

class RequestFraming
{
  public:
    explicit RequestFraming(const FramingLimits& limits = {}) : limits_(limits) {}

    // The next bytes of the connection. After Complete or Refuse, call reset() before feeding
    // the next request's bytes.
    FramingVerdict feed(QByteArrayView bytes);
    void reset();

    // Whether any byte of the current request has arrived.
    bool started() const { return started_; }
    bool inBody() const { return state_ == State::Body; }

  private:
    enum class State
    {
        Head,
        Body,
        Done
    };
    FramingVerdict refuse(int status, const char* reason);
    // One complete line of the head (without its line end); a refusal or NeedMore.
    FramingVerdict headLine(const QByteArray& line);

    FramingLimits limits_;
    State state_ = State::Head;
    bool started_ = false;
    bool requestLineSeen_ = false;
    QByteArray line_; // the head's line being read
    int64_t headBytes_ = 0;
    int headerCount_ = 0;
    int64_t bodyLeft_ = 0;
    bool hasLength_ = false;
};
