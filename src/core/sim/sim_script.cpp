#include "core/sim/sim_script.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

const char* const kSimScriptHelp =
    "A script is a list of steps separated by commas, semicolons or line ends ('#' starts a\n"
    "comment). Numbers take a point as decimal separator and a unit, with or without a blank\n"
    "(3 s, 3s, 250 ms, 25 kg, 0.30 m, 30 cm, 800 N):\n"
    "\n"
    "  empty DURATION                  nothing on the plate\n"
    "  weight MASS DURATION            a calibration weight\n"
    "  stand [MASS] DURATION [sway K]  a person standing (the last mass given, 75 kg at first);\n"
    "                                  sway K: swaying K times as much as usual (a few tenths\n"
    "                                  of a percent of the body weight)\n"
    "  countermovement jump HEIGHT     a jump with a countermovement (alias: cmj)\n"
    "  squat jump HEIGHT               a jump from a held squat (alias: sj)\n"
    "    ... smooth DURATION           (either jump) a smooth final unloading of that length\n"
    "                                  before the take-off, and an unweighting that starts\n"
    "                                  smoothly; without it the force ends abruptly\n"
    "    ... dip DEPTH                 (squat jump) a small countermovement before the push\n"
    "  drop jump BOX contact DURATION [rebound HEIGHT]\n"
    "                                  from a box of that height onto the empty plate, a\n"
    "                                  contact of that length and a rebound of that height\n"
    "                                  (0.25 m unless given); the person then stands (alias: dj)\n"
    "  hops COUNT contact DURATION flight DURATION\n"
    "                                  repeated hops from standing, each contact and flight that\n"
    "                                  long, then a landing to standing\n"
    "  isometric pull FORCE rise RATE hold DURATION\n"
    "                                  from standing, the force rises at RATE (N/s) towards\n"
    "                                  FORCE (gross) and is held, then released (alias: pull)\n"
    "  repetitions FORCE...            presses with these peak forces, 2 s each (alias: reps)\n"
    "  step off                        the person or weight leaves the plate (1 s)\n"
    "  unplug                          the plate is disconnected; the stream ends\n"
    "\n"
    "A jump is done by the person standing on the plate; if the plate is empty, a person of the\n"
    "last mass given steps on first. After a jump the person stands still again.\n"
    "Example: empty 3 s, weight 25 kg 3 s, stand 75 kg 4 s, countermovement jump 0.30 m, stand 3 "
    "s\n";

namespace {

struct Quantity
{
    double value = 0.0;
    std::string unit;
};

std::vector<std::string> words(std::string_view step)
{
    std::vector<std::string> out;
    std::string current;
    for (char c : step) {
        if (c == ' ' || c == '\t' || c == '\r') {
            if (!current.empty())
                out.push_back(current);
            current.clear();
        } else {
            current += (c >= 'A' && c <= 'Z' && c != 'N') ? char(c - 'A' + 'a') : c;
        }
    }
    if (!current.empty())
        out.push_back(current);
    return out;
}

bool isNumberStart(const std::string& w)
{
    return !w.empty() && ((w[0] >= '0' && w[0] <= '9') || w[0] == '.');
}

// Reads "3", "3s" or "3 s" starting at words[i].
bool readQuantity(const std::vector<std::string>& w, size_t& i, Quantity& q)
{
    if (i >= w.size() || !isNumberStart(w[i]))
        return false;
    const std::string& token = w[i];
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), q.value);
    if (ec != std::errc() || !(q.value >= 0.0) || q.value > 1e6)
        return false;
    q.unit.assign(end, token.data() + token.size());
    ++i;
    if (q.unit.empty() && i < w.size() && !isNumberStart(w[i]) &&
        (w[i].size() <= 2 || w[i] == "N/s")) {
        q.unit = w[i];
        ++i;
    }
    return true;
}

bool seconds(const Quantity& q, double& out)
{
    if (q.unit == "s")
        out = q.value;
    else if (q.unit == "ms")
        out = q.value / 1000.0;
    else
        return false;
    return out > 0.0 && out <= 3600.0;
}

bool metres(const Quantity& q, double& out)
{
    if (q.unit == "m")
        out = q.value;
    else if (q.unit == "cm")
        out = q.value / 100.0;
    else
        return false;
    return out > 0.0 && out <= 1.5;
}

bool kilograms(const Quantity& q, double& out)
{
    out = q.value;
    return q.unit == "kg" && out > 0.0 && out <= 2000.0;
}

bool newtons(const Quantity& q, double& out)
{
    out = q.value;
    return (q.unit == "N" || q.unit.empty()) && out > 0.0 && out <= 20000.0;
}

bool rate(const Quantity& q, double& out)
{
    out = q.value;
    return q.unit == "N/s" && out > 0.0 && out <= 1e6;
}

// Keyword and value pairs that follow a step, e.g. "contact 200 ms"; false with a reason.
bool readOptions(const std::vector<std::string>& w, size_t& i, Activity& a, std::string& why)
{
    Quantity q;
    while (i < w.size()) {
        const std::string key = w[i++];
        double value = 0.0;
        bool ok = readQuantity(w, i, q);
        if (key == "smooth" && a.kind != ActivityKind::DropJump && a.kind != ActivityKind::Hops &&
            a.kind != ActivityKind::IsometricPull) {
            ok = ok && seconds(q, value) && value <= 0.2;
            a.unloadMs = value * 1000.0;
        } else if (key == "dip" && a.kind == ActivityKind::SquatJump) {
            ok = ok && metres(q, value) && value <= 0.2;
            a.dipM = value;
        } else if (key == "contact" &&
                   (a.kind == ActivityKind::DropJump || a.kind == ActivityKind::Hops)) {
            ok = ok && seconds(q, value) && value >= 0.04 && value <= 2.0;
            a.contactMs = value * 1000.0;
        } else if (key == "flight" && a.kind == ActivityKind::Hops) {
            ok = ok && seconds(q, value) && value >= 0.02 && value <= 2.0;
            a.flightMs = value * 1000.0;
        } else if (key == "rebound" && a.kind == ActivityKind::DropJump) {
            ok = ok && metres(q, value);
            a.reboundHeight = value;
        } else if (key == "rise" && a.kind == ActivityKind::IsometricPull) {
            ok = ok && rate(q, value);
            a.riseNPerS = value;
        } else if (key == "hold" && a.kind == ActivityKind::IsometricPull) {
            ok = ok && seconds(q, value) && value >= 0.3 && value <= 20.0;
            a.holdSeconds = value;
        } else if (key == "sway" && a.kind == ActivityKind::Stand) {
            ok = ok && q.unit.empty() && q.value <= 50.0;
            a.sway = q.value;
        } else {
            why = "unexpected '" + key + "'";
            return false;
        }
        if (!ok) {
            why = "'" + key + "' needs a value in range, e.g. " +
                  (key == "rise"                      ? std::string("'8000 N/s'")
                   : key == "dip" || key == "rebound" ? std::string("'1 cm'")
                   : key == "hold"                    ? std::string("'3 s'")
                   : key == "sway"                    ? std::string("'3' (0 to 50)")
                                                      : std::string("'200 ms'"));
            return false;
        }
    }
    return true;
}

// One step; false with a reason.
bool parseStep(const std::vector<std::string>& w, Activity& a, std::string& why)
{
    size_t i = 0;
    Quantity q;
    const std::string& verb = w[0];
    ++i;
    auto needDuration = [&](double& out) {
        if (!readQuantity(w, i, q) || !seconds(q, out)) {
            why = "expected a duration such as '3 s'";
            return false;
        }
        return true;
    };
    double value = 0.0;
    if (verb == "empty") {
        a = Activity::empty();
        if (!needDuration(a.seconds))
            return false;
    } else if (verb == "weight") {
        if (!readQuantity(w, i, q) || !kilograms(q, value)) {
            why = "expected a mass such as '25 kg'";
            return false;
        }
        a = Activity::weight(value);
        if (!needDuration(a.seconds))
            return false;
    } else if (verb == "stand") {
        size_t j = i;
        if (readQuantity(w, j, q) && q.unit == "kg") {
            i = j;
            if (!kilograms(q, value)) {
                why = "the mass is out of range";
                return false;
            }
        }
        a = Activity::stand(value);
        if (!needDuration(a.seconds) || !readOptions(w, i, a, why))
            return false;
    } else if (verb == "countermovement" || verb == "cmj" || verb == "squat" || verb == "sj") {
        const bool cmj = verb == "countermovement" || verb == "cmj";
        if (verb == "countermovement" || verb == "squat") {
            if (i >= w.size() || w[i] != "jump") {
                why = "expected '" + verb + " jump'";
                return false;
            }
            ++i;
        }
        if (!readQuantity(w, i, q) || !metres(q, value)) {
            why = "expected a height such as '0.30 m'";
            return false;
        }
        a = cmj ? Activity::countermovementJump(value) : Activity::squatJump(value);
        if (!readOptions(w, i, a, why))
            return false;
    } else if (verb == "drop" || verb == "dj") {
        if (verb == "drop") {
            if (i >= w.size() || w[i] != "jump") {
                why = "expected 'drop jump'";
                return false;
            }
            ++i;
        }
        if (!readQuantity(w, i, q) || !metres(q, value)) {
            why = "expected a box height such as '0.40 m'";
            return false;
        }
        a = Activity::dropJump(value, 0.0, 0.25);
        if (!readOptions(w, i, a, why))
            return false;
        if (a.contactMs <= 0.0) {
            why = "expected 'contact' and a duration such as '200 ms'";
            return false;
        }
    } else if (verb == "hops") {
        if (!readQuantity(w, i, q) || !q.unit.empty() || q.value < 1.0 || q.value > 100.0 ||
            q.value != std::floor(q.value)) {
            why = "expected a number of hops from 1 to 100";
            return false;
        }
        a = Activity::hops(static_cast<int>(q.value), 0.0, 0.0);
        if (!readOptions(w, i, a, why))
            return false;
        if (a.contactMs <= 0.0 || a.flightMs <= 0.0) {
            why = "expected 'contact' and 'flight' durations such as '180 ms'";
            return false;
        }
    } else if (verb == "isometric" || verb == "pull") {
        if (verb == "isometric") {
            if (i >= w.size() || w[i] != "pull") {
                why = "expected 'isometric pull'";
                return false;
            }
            ++i;
        }
        if (!readQuantity(w, i, q) || !newtons(q, value)) {
            why = "expected a plateau force such as '2000 N'";
            return false;
        }
        a = Activity::isometricPull(value, 0.0, 3.0);
        if (!readOptions(w, i, a, why))
            return false;
        if (a.riseNPerS <= 0.0) {
            why = "expected 'rise' and a rate such as '8000 N/s'";
            return false;
        }
    } else if (verb == "repetitions" || verb == "reps") {
        std::vector<double> peaks;
        while (i < w.size()) {
            if (!readQuantity(w, i, q) || !newtons(q, value)) {
                why = "expected peak forces such as '800 N'";
                return false;
            }
            peaks.push_back(value);
        }
        if (peaks.empty()) {
            why = "expected at least one peak force";
            return false;
        }
        a = Activity::repetitions(std::move(peaks));
    } else if (verb == "step" || verb == "stepoff") {
        if (verb == "step") {
            if (i >= w.size() || w[i] != "off") {
                why = "expected 'step off'";
                return false;
            }
            ++i;
        }
        a = Activity::stepOff();
    } else if (verb == "unplug") {
        a = Activity::unplug();
    } else {
        why = "unknown step '" + verb + "'";
        return false;
    }
    if (i != w.size()) {
        why = "unexpected '" + w[i] + "'";
        return false;
    }
    return true;
}

} // namespace

SimScript parseSimScript(std::string_view text)
{
    SimScript script;
    int line = 1;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find_first_of(",;\n#", pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view step = text.substr(pos, end - pos);
        const auto w = words(step);
        if (!w.empty()) {
            Activity a;
            std::string why;
            if (!parseStep(w, a, why)) {
                script.error = "line " + std::to_string(line) + ", '" +
                               std::string(words(step).empty() ? "" : step) + "': " + why;
                return script;
            }
            script.steps.push_back(a);
        }
        if (end < text.size() && text[end] == '#')
            end = std::min(text.find('\n', end), text.size());
        if (end < text.size() && text[end] == '\n')
            ++line;
        pos = end + 1;
    }
    if (script.steps.empty()) {
        script.error = "the script has no steps";
        return script;
    }
    script.ok = true;
    return script;
}
