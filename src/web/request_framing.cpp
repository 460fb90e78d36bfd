#include "web/request_framing.h"

#include <QList>

#include <algorithm>

namespace {

bool isTokenChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
        return true;
    switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '.':
    case '^':
    case '_':
    case '`':
    case '|':
    case '~':
        return true;
    default:
        return false;
    }
}

QByteArray trimmed(QByteArrayView text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t'))
        ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t'))
        --e;
    return text.sliced(b, e - b).toByteArray();
}

} // namespace

void RequestFraming::reset()
{
    state_ = State::Head;
    started_ = false;
    requestLineSeen_ = false;
    line_.clear();
    headBytes_ = 0;
    headerCount_ = 0;
    bodyLeft_ = 0;
    hasLength_ = false;
}

FramingVerdict RequestFraming::refuse(int status, const char* reason)
{
    state_ = State::Done;
    FramingVerdict v;
    v.kind = FramingVerdict::Kind::Refuse;
    v.status = status;
    v.reason = reason;
    return v;
}

FramingVerdict RequestFraming::headLine(const QByteArray& raw)
{
    QByteArray line = raw;
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.contains('\r'))
        return refuse(400, "a line of the request holds a lone carriage return");

    if (!requestLineSeen_) {
        if (line.isEmpty()) // empty lines before a request are allowed
            return {};
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 3)
            return refuse(400, "the request line is not METHOD TARGET VERSION");
        const QByteArray& method = parts[0];
        const QByteArray& target = parts[1];
        const QByteArray& version = parts[2];
        if (method.isEmpty() ||
            !std::all_of(method.begin(), method.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
            return refuse(400, "the method is not a name");
        if (method != "GET" && method != "HEAD" && method != "POST")
            return refuse(405, "this server answers GET, HEAD and POST only");
        if (target.size() > limits_.maxTargetBytes)
            return refuse(414, "the address is too long");
        if (!target.startsWith('/') || !std::all_of(target.begin(), target.end(), [](char c) {
                const auto u = static_cast<unsigned char>(c);
                return u > 0x20 && u < 0x7f && c != '#';
            }))
            return refuse(400, "the address holds characters it may not");
        if (version != "HTTP/1.1" && version != "HTTP/1.0")
            return version.startsWith("HTTP/") ? refuse(505, "only HTTP/1.0 and 1.1 are spoken")
                                               : refuse(400, "no HTTP version");
        requestLineSeen_ = true;
        return {};
    }

    if (line.isEmpty()) { // the end of the head
        state_ = State::Body;
        return {};
    }
    if (++headerCount_ > limits_.maxHeaderCount)
        return refuse(431, "too many header fields");
    if (line[0] == ' ' || line[0] == '\t')
        return refuse(400, "header fields folded over lines are not taken");
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return refuse(400, "a header field without a name");
    const QByteArrayView name(line.constData(), colon);
    if (!std::all_of(name.begin(), name.end(), isTokenChar))
        return refuse(400, "a header field's name holds characters it may not");
    const QByteArrayView value(line.constData() + colon + 1, line.size() - colon - 1);
    for (char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7f)
            return refuse(400, "a header field's value holds control characters");
    }
    const QByteArray lower = name.toByteArray().toLower();
    if (lower == "content-length") {
        if (hasLength_)
            return refuse(400, "more than one Content-Length");
        const QByteArray digits = trimmed(value);
        if (digits.isEmpty() || digits.size() > 18 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return refuse(400, "Content-Length is not a number");
        hasLength_ = true;
        bodyLeft_ = digits.toLongLong();
        if (bodyLeft_ > limits_.maxBodyBytes)
            return refuse(413, "the request's body is too large");
    } else if (lower == "transfer-encoding") {
        return refuse(501, "request bodies in chunks are not taken");
    } else if (lower == "upgrade") {
        return refuse(400, "no protocol upgrades here");
    }
    return {};
}

FramingVerdict RequestFraming::feed(QByteArrayView bytes)
{
    if (state_ == State::Done)
        return refuse(400, "bytes after the end of the request");
    const int64_t n = bytes.size();
    int64_t i = 0;
    while (i < n) {
        if (state_ == State::Head) {
            const char c = bytes[i++];
            started_ = true;
            if (++headBytes_ > limits_.maxHeadBytes)
                return requestLineSeen_ ? refuse(431, "the request's head is too large")
                                        : refuse(414, "the address is too long");
            if (c != '\n') {
                line_ += c;
                if (!requestLineSeen_ && line_.size() > limits_.maxTargetBytes + 32)
                    return refuse(414, "the address is too long");
                continue;
            }
            const FramingVerdict v = headLine(line_);
            line_.clear();
            if (v.kind == FramingVerdict::Kind::Refuse)
                return v;
            if (state_ == State::Body && bodyLeft_ == 0) {
                state_ = State::Done;
                FramingVerdict done;
                done.kind = FramingVerdict::Kind::Complete;
                done.used = i;
                return done;
            }
        } else {
            const int64_t take = std::min(bodyLeft_, n - i);
            i += take;
            bodyLeft_ -= take;
            if (bodyLeft_ == 0) {
                state_ = State::Done;
                FramingVerdict done;
                done.kind = FramingVerdict::Kind::Complete;
                done.used = i;
                return done;
            }
        }
    }
    return {};
}
