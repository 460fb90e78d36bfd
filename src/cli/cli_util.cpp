#include "cli/cli_util.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>

CliArgs::CliArgs(std::set<std::string> valueOptions, std::set<std::string> flags)
    : valueOptions_(std::move(valueOptions)), flags_(std::move(flags))
{
}

bool CliArgs::parse(const std::vector<std::string>& args)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            help_ = true;
        } else if (valueOptions_.count(a) != 0) {
            if (i + 1 >= args.size()) {
                error_ = "option " + a + " needs a value";
                return false;
            }
            values_[a] = args[++i];
        } else if (flags_.count(a) != 0) {
            seenFlags_.insert(a);
        } else if (a.size() > 1 && a[0] == '-' && a != "-" && !parseNumber(a).has_value()) {
            error_ = "unknown option " + a;
            return false;
        } else {
            positional_.push_back(a);
        }
    }
    return true;
}

bool CliArgs::has(const std::string& name) const
{
    return values_.count(name) != 0 || seenFlags_.count(name) != 0;
}

std::optional<std::string> CliArgs::value(const std::string& name) const
{
    const auto it = values_.find(name);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

bool CliArgs::intValue(const std::string& name, std::optional<int32_t>& out)
{
    out.reset();
    const auto text = value(name);
    if (!text)
        return true;
    out = parseInt(*text);
    if (!out) {
        error_ = "option " + name + " needs a whole number, not '" + *text + "'";
        return false;
    }
    return true;
}

bool CliArgs::floatValue(const std::string& name, std::optional<double>& out)
{
    out.reset();
    const auto text = value(name);
    if (!text)
        return true;
    out = parseNumber(*text);
    if (!out || !std::isfinite(*out)) {
        out.reset();
        error_ = "option " + name + " needs a number, not '" + *text + "'";
        return false;
    }
    return true;
}

namespace {

// The C locale, for output and input that must not follow the user's decimal separator.
locale_t cLocale()
{
    static const locale_t loc = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    return loc;
}

} // namespace

std::string formatG9(double value)
{
    const locale_t previous = uselocale(cLocale());
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.9g", value);
    uselocale(previous);
    return buffer;
}

std::optional<double> parseNumber(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    const locale_t previous = uselocale(cLocale());
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    const bool ok = end == text.c_str() + text.size() && errno != ERANGE;
    uselocale(previous);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<int32_t> parseInt(const std::string& text)
{
    int32_t v = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+')
        ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, v);
    if (ec != std::errc() || ptr != end || begin == end)
        return std::nullopt;
    return v;
}

int cliUsageError(const char* command, const std::string& message)
{
    std::fprintf(stderr, "tensa42-cli %s: %s\n(see 'tensa42-cli %s --help')\n", command,
                 message.c_str(), command);
    return 2;
}

int cliFailure(const char* command, const std::string& message)
{
    std::fprintf(stderr, "tensa42-cli %s: %s\n", command, message.c_str());
    return 1;
}

std::string fileMessage(const std::string& message, const std::string& path, int error)
{
    std::string text = message;
    if (message.find(path) == std::string::npos)
        text += ": " + path;
    if (error != 0)
        text += std::string(": ") + std::strerror(error);
    return text;
}

bool kindFromOption(const std::optional<std::string>& option, const std::string& path,
                    TestKind& kind, std::string& message)
{
    if (option) {
        if (*option == "force") {
            kind = TestKind::Force;
            return true;
        }
        if (*option == "power") {
            kind = TestKind::Power;
            return true;
        }
        message = "--kind must be 'force' or 'power', not '" + *option + "'";
        return false;
    }
    const auto dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    kind = ext == ".v42" ? TestKind::Power : TestKind::Force;
    return true;
}

bool takeGroup(std::vector<std::string>& args, const std::string& name, size_t count,
               std::optional<std::vector<std::string>>& values, std::string& message)
{
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != name)
            continue;
        if (values) {
            message = "option " + name + " given twice";
            return false;
        }
        if (i + count >= args.size()) {
            message = "option " + name + " needs " + std::to_string(count) + " values";
            return false;
        }
        const auto at = args.begin() + static_cast<ptrdiff_t>(i);
        // A value that is an option means values are missing ("--cursors 10 -o x.png").
        for (size_t k = 1; k <= count; ++k) {
            const std::string& v = args[i + k];
            if (v.size() > 1 && v[0] == '-' && !parseNumber(v)) {
                message = "option " + name + " needs " + std::to_string(count) + " values";
                return false;
            }
        }
        values = std::vector<std::string>(at + 1, at + 1 + static_cast<ptrdiff_t>(count));
        args.erase(at, at + 1 + static_cast<ptrdiff_t>(count));
        --i;
    }
    return true;
}

std::optional<int> startCommand(CliArgs& args, const std::vector<std::string>& argv,
                                const CommandShape& shape)
{
    if (!args.parse(argv))
        return cliUsageError(shape.name, args.error());
    if (args.helpRequested()) {
        shape.printHelp();
        return 0;
    }
    const size_t n = args.positional().size();
    if (n < shape.minPositional || n > shape.maxPositional) {
        if (!shape.positionalMessage.empty())
            return cliUsageError(shape.name, shape.positionalMessage);
        return cliUsageError(shape.name, "unexpected argument '" +
                                             args.positional()[shape.maxPositional] + "'");
    }
    return std::nullopt;
}

std::function<void()> helpText(const char* text)
{
    return [text] { std::fputs(text, stdout); };
}
