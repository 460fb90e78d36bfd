#include "core/sim/plate_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kG = 9.81;
constexpr double kPi = 3.14159265358979323846;
constexpr double kRampS = 0.3; // placing a weight or stepping on takes about 0.3 s

double smoothstep(double s)
{
    s = std::clamp(s, 0.0, 1.0);
    return s * s * (3.0 - 2.0 * s);
}

int64_t samplesOf(double seconds, double rate)
{
    return std::max<int64_t>(1, std::llround(seconds * rate));
}

// The slow sway of a person standing still: a few tenths of a percent of the body weight.
double sway(int64_t sample, double mass, double phase, double rate)
{
    const double t = static_cast<double>(sample) / rate;
    return mass * kG *
           (0.003 * std::sin(2.0 * kPi * 0.6 * t + phase) +
            0.0015 * std::sin(2.0 * kPi * 1.3 * t + 1.7 * phase));
}

// Empty plate, a weight or a person standing: a smooth change from the previous force.
class StaticSegment : public ForceSegment
{
  public:
    StaticSegment(double from, double to, bool person, double mass, int64_t length,
                  int64_t firstSample, double phase, double rate, double swayScale)
        : from_(from), to_(to), person_(person), mass_(mass), length_(length), first_(firstSample),
          phase_(phase), rate_(rate), swayScale_(swayScale), ramp_(samplesOf(kRampS, rate))
    {
    }
    double force(int64_t k) override
    {
        const double s =
            std::abs(to_ - from_) < 1e-9
                ? 1.0
                : smoothstep((static_cast<double>(k) + 0.5) / static_cast<double>(ramp_));
        double f = from_ + (to_ - from_) * s;
        if (person_)
            f += s * (swayScale_ * sway(first_ + k, mass_, phase_, rate_));
        return std::max(0.0, f);
    }
    int64_t length() const override { return length_; }

  private:
    double from_, to_;
    bool person_;
    double mass_;
    int64_t length_;
    int64_t first_;
    double phase_;
    double rate_;
    double swayScale_;
    int64_t ramp_;
};

class TableSegment : public ForceSegment
{
  public:
    explicit TableSegment(std::vector<double> forces) : forces_(std::move(forces)) {}
    double force(int64_t k) override
    {
        return k < static_cast<int64_t>(forces_.size()) ? forces_[static_cast<size_t>(k)] : 0.0;
    }
    int64_t length() const override { return static_cast<int64_t>(forces_.size()); }

  private:
    std::vector<double> forces_;
};

// Builds a jump sample by sample. Accelerations are taken at the middle of each sample period,
// so that summing the samples gives the velocities the shapes were solved for.
struct JumpBuilder
{
    double mass;
    std::vector<double> forces;
    double rate; // samples a second

    int64_t samples(double seconds) const { return samplesOf(seconds, rate); }

    template <class Accel> void add(int64_t samples, Accel accel)
    {
        const double duration = static_cast<double>(samples) / rate;
        for (int64_t k = 0; k < samples; ++k) {
            const double t = (static_cast<double>(k) + 0.5) / rate;
            forces.push_back(std::max(0.0, mass * (kG + accel(t, t / duration))));
        }
    }
};

// Landing: from touch-down at vLand (m/s, negative: downwards) with no force to rest in 0.3 s,
// then settling in 0.7 s.
void addLanding(JumpBuilder& b, double vLand)
{
    const double tl = 0.3;
    const double cAmp = kPi / 2.0 * (-vLand / tl + kG / 2.0);
    b.add(b.samples(tl),
          [&](double, double s) { return cAmp * std::sin(kPi * s) - kG * (1.0 - smoothstep(s)); });
    const double tau = 0.12, omega = 2.0 * kPi * 2.5, d = 0.05;
    b.add(b.samples(0.7), [&](double t, double) {
        return d * std::exp(-t / tau) * (omega * std::cos(omega * t) - std::sin(omega * t) / tau);
    });
}

// A contact of nc samples as a half sine of force, from touch-down at vDown (m/s, > 0) to the
// take-off at vUp: the samples give exactly that change of velocity.
void addContact(JumpBuilder& b, int64_t nc, double vDown, double vUp)
{
    double sumSin = 0.0;
    for (int64_t k = 0; k < nc; ++k)
        sumSin += std::sin(kPi * (static_cast<double>(k) + 0.5) / static_cast<double>(nc));
    const double amp = ((vUp + vDown) * b.rate + kG * static_cast<double>(nc)) / sumSin;
    for (int64_t k = 0; k < nc; ++k)
        b.forces.push_back(
            b.mass * amp *
            std::sin(kPi * (static_cast<double>(k) + 0.5) / static_cast<double>(nc)));
}

// Positive root of a x² + b x + c = 0.
double positiveRoot(double a, double b, double c)
{
    return (-b + std::sqrt(std::max(0.0, b * b - 4.0 * a * c))) / (2.0 * a);
}

} // namespace

JumpTruth shiftedTruth(JumpTruth t, int64_t first)
{
    for (int64_t* index :
         {&t.startSample, &t.onsetSample, &t.lowestSample, &t.takeoffSample, &t.landingSample})
        *index -= first;
    if (t.contactSample >= 0)
        t.contactSample -= first;
    return t;
}

namespace {

std::string jumpTruthLine(const JumpTruth& t);

} // namespace

std::string jumpTruthJson(const JumpTruth& t)
{
    std::string line = jumpTruthLine(t);
    if (t.rateHz != 1000.0) {
        char rate[64];
        std::snprintf(rate, sizeof rate, ",\"rate_hz\":%g}", t.rateHz);
        line.pop_back();
        line += rate;
    }
    return line;
}

namespace {

std::string jumpTruthLine(const JumpTruth& t)
{
    char line[512];
    if (t.kind == "isometric") {
        std::string text;
        std::snprintf(line, sizeof line,
                      "{\"jump\":\"isometric\",\"onset_sample\":%lld,\"body_mass_kg\":%.3f,"
                      "\"body_weight_n\":%.2f,\"peak_force_n\":%.2f",
                      static_cast<long long>(t.onsetSample), t.bodyMass, t.bodyWeight, t.peakForce);
        text = line;
        const int times[] = {50, 90, 100, 150, 200, 250};
        for (size_t k = 0; k < t.forceAt.size() && k < 6; ++k) {
            std::snprintf(line, sizeof line, ",\"force_%dms_n\":%.2f", times[k], t.forceAt[k]);
            text += line;
        }
        return text + "}";
    }
    if (t.kind == "drop" || t.kind == "hop") {
        std::snprintf(line, sizeof line,
                      "{\"jump\":\"%s\",\"hop\":%d,\"contact_sample\":%lld,"
                      "\"takeoff_sample\":%lld,\"landing_sample\":%lld,\"contact_time_s\":%.3f,"
                      "\"flight_time_s\":%.3f,\"touchdown_velocity_m_s\":%.5f,"
                      "\"takeoff_velocity_m_s\":%.5f,\"body_mass_kg\":%.3f,\"height_m\":%.5f}",
                      t.kind.c_str(), t.hop, static_cast<long long>(t.contactSample),
                      static_cast<long long>(t.takeoffSample),
                      static_cast<long long>(t.landingSample), t.contactTime, t.flightTime,
                      t.touchdownVelocity, t.takeoffVelocity, t.bodyMass, t.height);
        return line;
    }
    std::snprintf(line, sizeof line,
                  "{\"jump\":\"%s\",\"start_sample\":%lld,\"onset_sample\":%lld,"
                  "\"lowest_sample\":%lld,\"takeoff_sample\":%lld,\"landing_sample\":%lld,"
                  "\"depth_m\":%.5f,\"body_mass_kg\":%.3f,\"takeoff_velocity_m_s\":%.5f,"
                  "\"flight_time_s\":%.3f,\"height_m\":%.5f}",
                  t.kind.c_str(), static_cast<long long>(t.startSample),
                  static_cast<long long>(t.onsetSample), static_cast<long long>(t.lowestSample),
                  static_cast<long long>(t.takeoffSample), static_cast<long long>(t.landingSample),
                  t.depth, t.bodyMass, t.takeoffVelocity, t.flightTime, t.height);
    if (t.dip > 0.0) {
        std::string text(line);
        text.pop_back();
        char dip[64];
        std::snprintf(dip, sizeof dip, ",\"dip_m\":%.4f}", t.dip);
        return text + dip;
    }
    return line;
}

} // namespace

PlateModel::PlateModel(PlateElectronics electronics, uint64_t seed, double rateHz)
    : electronics_(electronics), rate_(rateHz), rng_(seed)
{
    swayPhase_ = unit_(rng_) * 2.0 * kPi;
}

PlateModel::~PlateModel() = default;

void PlateModel::enqueue(const Activity& activity)
{
    queue_.push_back(activity);
}

void PlateModel::replace(const Activity& activity)
{
    queue_.clear();
    begin(activity);
}

void PlateModel::replug()
{
    if (!unplugged_)
        return;
    unplugged_ = false;
    queue_.clear();
    lastForce_ = 0.0;
    begin(Activity::empty());
}

bool PlateModel::finished() const
{
    if (unplugged_)
        return true;
    if (!queue_.empty())
        return false;
    return !segment_ || (segment_->length() >= 0 && segmentSample_ >= segment_->length());
}

void PlateModel::startNext()
{
    if (!queue_.empty()) {
        const Activity next = queue_.front();
        queue_.erase(queue_.begin());
        begin(next);
        return;
    }
    // Nothing more to do: what stands on the plate stays.
    segment_ = std::make_unique<StaticSegment>(lastForce_, restingForce_, personOn_, personMass_,
                                               -1, sample_, swayPhase_, rate_, swayScale_);
    segmentSample_ = 0;
}

void PlateModel::begin(const Activity& a)
{
    const int64_t length = a.seconds > 0.0 ? samples(a.seconds) : -1;
    if (a.kind == ActivityKind::Unplug) {
        unplugged_ = true;
        queue_.clear();
        return;
    }
    segmentSample_ = 0;
    switch (a.kind) {
    case ActivityKind::Empty:
    case ActivityKind::StepOff:
        personOn_ = false;
        restingForce_ = 0.0;
        segment_ = std::make_unique<StaticSegment>(
            lastForce_, 0.0, false, 0.0,
            a.kind == ActivityKind::StepOff && length < 0 ? samples(1.0) : length, sample_,
            swayPhase_, rate_, swayScale_);
        return;
    case ActivityKind::Weight:
        personOn_ = false;
        restingForce_ = a.kg * kG;
        segment_ = std::make_unique<StaticSegment>(lastForce_, restingForce_, false, a.kg, length,
                                                   sample_, swayPhase_, rate_, swayScale_);
        return;
    case ActivityKind::Stand:
        personOn_ = true;
        personMass_ = a.kg > 0.0 ? a.kg : personMass_;
        restingForce_ = personMass_ * kG;
        swayScale_ = a.sway;
        segment_ = std::make_unique<StaticSegment>(lastForce_, restingForce_, true, personMass_,
                                                   length, sample_, swayPhase_, rate_, swayScale_);
        return;
    case ActivityKind::Repetitions: {
        // Each press lasts 1.2 s and is followed by 0.8 s of rest. It leaves and reaches the
        // resting force steeply, as a real press does: on a slow foot the noise would cross the
        // program's repetition threshold back and forth and split one press into several.
        const double base = lastForce_;
        const int64_t press = samples(1.2);
        std::vector<double> forces;
        for (double peak : a.peaks) {
            for (int64_t k = 0; k < press; ++k) {
                const double s = std::sqrt(
                    std::sin(kPi * (static_cast<double>(k) + 0.5) / static_cast<double>(press)));
                forces.push_back(std::max(0.0, base + (peak - base) * s));
            }
            forces.insert(forces.end(), static_cast<size_t>(samples(0.8)), base);
        }
        restingForce_ = base;
        segment_ = std::make_unique<TableSegment>(std::move(forces));
        return;
    }
    case ActivityKind::DropJump:
        beginDropJump(a);
        return;
    case ActivityKind::Hops:
        beginHops(a);
        return;
    case ActivityKind::IsometricPull:
        beginPull(a);
        return;
    case ActivityKind::Unplug:
    case ActivityKind::CountermovementJump:
    case ActivityKind::SquatJump:
        break;
    }

    // A jump by the person on the plate (who steps on first if the plate is empty).
    const bool countermovement = a.kind == ActivityKind::CountermovementJump;
    const double m = personMass_;
    const double h = std::max(0.01, a.height);
    const double v0 = std::sqrt(2.0 * kG * h);
    JumpBuilder b{m, stepOnIfNeeded(m), rate_};
    const int64_t start = sample_ + static_cast<int64_t>(b.forces.size());

    double vLow = 0.0;     // velocity when the push starts
    double xLow = 0.0;     // displacement then, from where the push's target is measured
    double xTarget = 0.0;  // height of the centre of gravity at take-off above the push's start
    int64_t onset = start; // a squat jump's own movement is the push from the held squat
    const bool smooth = a.unloadMs > 0.0;
    if (countermovement && smooth) {
        // Unweighting that starts smoothly, as a real one does: the force leaves the body weight
        // with no slope. The standing's sway fades over its first 150 ms.
        const double tu = 0.45, au = 0.5 * kG;
        const size_t from = b.forces.size();
        b.add(b.samples(tu), [&](double t, double) {
            const double s = std::sin(kPi * t / tu);
            return -au * s * s;
        });
        const auto fade = static_cast<size_t>(b.samples(0.15));
        for (size_t k = from; k < b.forces.size() && k - from < fade; ++k)
            b.forces[k] +=
                (1.0 -
                 smoothstep((static_cast<double>(k - from) + 0.5) / static_cast<double>(fade))) *
                (swayScale_ * sway(sample_ + static_cast<int64_t>(k), m, swayPhase_, rate_));
        vLow = -au * tu / 2.0;
        xLow = -au * tu * tu / 4.0;
        xTarget = 0.05 - xLow;
    } else if (countermovement) {
        // Unweighting and fall: force down to half the body weight and back in 0.45 s.
        const double tu = 0.45, au = 0.5 * kG;
        b.add(b.samples(tu), [&](double t, double) { return -au * std::sin(kPi * t / tu); });
        vLow = -2.0 * au * tu / kPi;
        xLow = -au * tu * tu / kPi;
        xTarget = 0.05 - xLow; // take-off 5 cm above standing height (on the toes)
    } else {
        // Slowly into the squat (0.35 m in 1.2 s), held still for 0.5 s.
        const double td = 1.2, depth = 0.35;
        const double ad = depth * 2.0 * kPi / (td * td);
        b.add(b.samples(td), [&](double t, double) { return -ad * std::sin(2.0 * kPi * t / td); });
        b.add(b.samples(0.5), [](double, double) { return 0.0; });
        onset = sample_ + static_cast<int64_t>(b.forces.size());
        xTarget = depth + 0.05;
        if (a.dipM > 0.0) {
            // A small countermovement from the held squat: down by dipM and still again in
            // 0.25 s, right before the push.
            const double tc = 0.25;
            const double ac = a.dipM * 2.0 * kPi / (tc * tc);
            b.add(b.samples(tc),
                  [&](double t, double) { return -ac * std::sin(2.0 * kPi * t / tc); });
            xTarget += a.dipM;
        }
    }

    // The push: a = B sin(πs) − g·smoothstep(s) rises from 0 and ends at −g (no force at
    // take-off). Its length tp puts the take-off at xTarget; B makes the take-off velocity v0.
    const double tpSolved = positiveRoot(0.1 * kG, 0.5 * (v0 + vLow), -xTarget);
    const int64_t np = std::clamp<int64_t>(b.samples(tpSolved), b.samples(0.15), b.samples(1.5));
    const double tp = static_cast<double>(np) / rate_;
    if (!smooth) {
        const double bAmp = kPi / 2.0 * ((v0 - vLow) / tp + kG / 2.0);
        b.add(np, [&](double, double s) { return bAmp * std::sin(kPi * s) - kG * smoothstep(s); });
    } else {
        // The same push, but its last unloadMs fall to no force along a smoothstep, as real
        // take-offs do. Force = P + B·Q; B is solved from the samples so that they give v0 exactly
        // from the onset on.
        const int64_t nu = std::clamp<int64_t>(b.samples(a.unloadMs / 1000.0), 1, np / 2);
        const double cut = 1.0 - static_cast<double>(nu) / static_cast<double>(np);
        std::vector<double> p, q;
        for (int64_t k = 0; k < np; ++k) {
            const double sk = (static_cast<double>(k) + 0.5) / static_cast<double>(np);
            if (sk < cut) {
                p.push_back(m * kG * (1.0 - smoothstep(sk)));
                q.push_back(m * std::sin(kPi * sk));
            } else {
                const double u =
                    (static_cast<double>(k - (np - nu)) + 0.5) / static_cast<double>(nu);
                const double e = 1.0 - smoothstep(u);
                p.push_back(m * kG * (1.0 - smoothstep(cut)) * e);
                q.push_back(m * std::sin(kPi * cut) * e);
            }
        }
        double vNow = 0.0;
        for (size_t k = static_cast<size_t>(onset - sample_); k < b.forces.size(); ++k)
            vNow += (b.forces[k] / m - kG) / rate_;
        double sumP = 0.0, sumQ = 0.0;
        for (size_t k = 0; k < p.size(); ++k) {
            sumP += p[k] / m - kG;
            sumQ += q[k] / m;
        }
        const double bAmp = ((v0 - vNow) * rate_ - sumP) / sumQ;
        for (size_t k = 0; k < p.size(); ++k)
            b.forces.push_back(std::max(0.0, p[k] + bAmp * q[k]));
    }
    const int64_t takeoff = sample_ + static_cast<int64_t>(b.forces.size());

    // The lowest point and the depth from the samples themselves, as an analysis of the force
    // would find them: velocity summed per sample, position by the trapezoid rule.
    int64_t lowest = onset;
    double lowestX = 0.0;
    {
        double v = 0.0, x = 0.0, vMin = 0.0;
        for (int64_t k = onset; k < takeoff; ++k) {
            const double before = v;
            v += (b.forces[static_cast<size_t>(k - sample_)] / m - kG) / rate_;
            x += (before + v) / (2.0 * rate_);
            vMin = std::min(vMin, v);
            if (vMin < 0.0 && v >= 0.0) {
                lowest = k + 1;
                lowestX = x;
                break;
            }
        }
    }

    // Flight: nothing on the plate.
    const int64_t nf = b.samples(2.0 * v0 / kG);
    b.forces.insert(b.forces.end(), static_cast<size_t>(nf), 0.0);
    const int64_t landing = takeoff + nf;

    addLanding(b, v0 - kG * static_cast<double>(nf) / rate_);

    personOn_ = true;
    restingForce_ = m * kG;
    segment_ = std::make_unique<TableSegment>(std::move(b.forces));

    {
        JumpTruth truth;
        truth.kind = countermovement ? "countermovement" : "squat";
        truth.startSample = start;
        truth.onsetSample = onset;
        truth.lowestSample = lowest;
        truth.depth = 0.0 - lowestX;
        truth.takeoffSample = takeoff;
        truth.landingSample = landing;
        truth.bodyMass = m;
        truth.takeoffVelocity = v0;
        truth.flightTime = static_cast<double>(nf) / rate_;
        truth.height = v0 * v0 / (2.0 * kG);
        truth.dip = countermovement ? 0.0 : a.dipM;
        tellTruth(truth);
    }
}

std::vector<double> PlateModel::stepOnIfNeeded(double m)
{
    std::vector<double> forces;
    if (!personOn_ || std::abs(lastForce_ - m * kG) > 0.05 * m * kG) {
        StaticSegment stepOn(lastForce_, m * kG, true, m, -1, sample_, swayPhase_, rate_,
                             swayScale_);
        for (int64_t k = 0; k < samples(1.0); ++k)
            forces.push_back(stepOn.force(k));
    }
    return forces;
}

int64_t PlateModel::samples(double seconds) const
{
    return samplesOf(seconds, rate_);
}

void PlateModel::tellTruth(JumpTruth truth)
{
    truth.rateHz = rate_;
    if (electronics_.ringingN > 0.0) {
        if (truth.contactSample >= 0 && truth.kind == "drop")
            rings_.push_back(truth.contactSample);
        rings_.push_back(truth.takeoffSample);
        rings_.push_back(truth.landingSample);
    }
    if (jumpListener_)
        jumpListener_(truth);
}

double PlateModel::ringing(int64_t sample)
{
    // Rings older than ten decay times have died out.
    const double decay = std::max(electronics_.ringingMs, 0.1) / 1000.0;
    double f = 0.0;
    for (int64_t start : rings_) {
        const double t = static_cast<double>(sample - start) / rate_;
        if (t < 0.0 || t > 10.0 * decay)
            continue;
        f += electronics_.ringingN * std::exp(-t / decay) *
             std::sin(2.0 * kPi * electronics_.ringingHz * t);
    }
    while (!rings_.empty() && static_cast<double>(sample - rings_.front()) / rate_ > 10.0 * decay)
        rings_.erase(rings_.begin());
    return f;
}

void PlateModel::beginDropJump(const Activity& a)
{
    if (a.kg > 0.0)
        personMass_ = a.kg;
    // From a box onto the empty plate: the plate is emptied first if something stands on it.
    const double m = personMass_;
    JumpBuilder b{m, {}, rate_};
    if (lastForce_ > 0.0) {
        StaticSegment off(lastForce_, 0.0, false, 0.0, -1, sample_, swayPhase_, rate_, 1.0);
        for (int64_t k = 0; k < samples(1.0); ++k)
            b.forces.push_back(off.force(k));
    }
    b.forces.insert(b.forces.end(), static_cast<size_t>(samples(0.2)), 0.0);
    const double vDown = std::sqrt(2.0 * kG * std::max(0.01, a.height));
    const double v0 = std::sqrt(2.0 * kG * std::max(0.01, a.reboundHeight));
    const int64_t nc =
        std::clamp<int64_t>(samples(a.contactMs / 1000.0), samples(0.06), samples(2.0));
    const int64_t contact = sample_ + static_cast<int64_t>(b.forces.size());
    addContact(b, nc, vDown, v0);
    const int64_t takeoff = contact + nc;
    const int64_t nf = samples(2.0 * v0 / kG);
    b.forces.insert(b.forces.end(), static_cast<size_t>(nf), 0.0);
    addLanding(b, v0 - kG * static_cast<double>(nf) / rate_);
    personOn_ = true;
    restingForce_ = m * kG;
    segment_ = std::make_unique<TableSegment>(std::move(b.forces));

    JumpTruth t;
    t.kind = "drop";
    t.startSample = t.onsetSample = t.contactSample = contact;
    t.lowestSample = contact;
    t.takeoffSample = takeoff;
    t.landingSample = takeoff + nf;
    t.bodyMass = m;
    t.takeoffVelocity = v0;
    t.flightTime = static_cast<double>(nf) / rate_;
    t.height = v0 * v0 / (2.0 * kG);
    t.contactTime = static_cast<double>(nc) / rate_;
    t.touchdownVelocity = vDown;
    tellTruth(t);
}

void PlateModel::beginHops(const Activity& a)
{
    if (a.kg > 0.0)
        personMass_ = a.kg;
    // From standing: a short push into the first flight, then count contacts each followed by a
    // flight, and a landing to standing.
    const double m = personMass_;
    JumpBuilder b{m, stepOnIfNeeded(m), rate_};
    const int64_t nf =
        std::clamp<int64_t>(samples(a.flightMs / 1000.0), samples(0.02), samples(2.0));
    const int64_t nc =
        std::clamp<int64_t>(samples(a.contactMs / 1000.0), samples(0.04), samples(2.0));
    const double v0 = kG * static_cast<double>(nf) / (2.0 * rate_);
    {
        const int64_t np = samples(0.25);
        double sumSin = 0.0, sumStep = 0.0;
        for (int64_t k = 0; k < np; ++k) {
            const double sk = (static_cast<double>(k) + 0.5) / static_cast<double>(np);
            sumSin += std::sin(kPi * sk);
            sumStep += smoothstep(sk);
        }
        const double amp = (v0 * rate_ + kG * sumStep) / sumSin;
        b.add(np, [&](double, double s) { return amp * std::sin(kPi * s) - kG * smoothstep(s); });
    }
    std::vector<JumpTruth> truths;
    for (int hop = 1; hop <= std::clamp(a.count, 1, 100); ++hop) {
        b.forces.insert(b.forces.end(), static_cast<size_t>(nf), 0.0);
        JumpTruth t;
        t.kind = "hop";
        t.hop = hop;
        t.startSample = t.onsetSample = t.lowestSample = t.contactSample =
            sample_ + static_cast<int64_t>(b.forces.size());
        addContact(b, nc, kG * static_cast<double>(nf) / rate_ - v0, v0);
        t.takeoffSample = t.contactSample + nc;
        t.landingSample = t.takeoffSample + nf;
        t.bodyMass = m;
        t.takeoffVelocity = v0;
        t.touchdownVelocity = kG * static_cast<double>(nf) / rate_ - v0;
        t.flightTime = static_cast<double>(nf) / rate_;
        t.contactTime = static_cast<double>(nc) / rate_;
        t.height = v0 * v0 / (2.0 * kG);
        truths.push_back(t);
    }
    b.forces.insert(b.forces.end(), static_cast<size_t>(nf), 0.0);
    addLanding(b, v0 - kG * static_cast<double>(nf) / rate_);
    personOn_ = true;
    restingForce_ = m * kG;
    segment_ = std::make_unique<TableSegment>(std::move(b.forces));
    for (const JumpTruth& t : truths)
        tellTruth(t);
}

void PlateModel::beginPull(const Activity& a)
{
    if (a.kg > 0.0)
        personMass_ = a.kg;
    // From quiet standing the force rises towards the plateau as 1 − e^(−t/τ), with the given
    // initial rate, for holdSeconds, then falls back to the body weight in 0.3 s. The sway fades
    // over the first 150 ms.
    const double m = personMass_;
    JumpBuilder b{m, stepOnIfNeeded(m), rate_};
    const double w = m * kG;
    const double peak = std::max(a.peakN, w + 1.0);
    const double tau = (peak - w) / std::max(1.0, a.riseNPerS);
    const int64_t onset = sample_ + static_cast<int64_t>(b.forces.size());
    const int64_t nh = std::clamp<int64_t>(samples(a.holdSeconds), samples(0.3), samples(20.0));
    const int64_t fadeLength = samples(0.15);
    for (int64_t k = 0; k < nh; ++k) {
        const double t = (static_cast<double>(k) + 0.5) / rate_;
        const double fade =
            k < fadeLength
                ? 1.0 - smoothstep((static_cast<double>(k) + 0.5) / static_cast<double>(fadeLength))
                : 0.0;
        b.forces.push_back(w + (peak - w) * (1.0 - std::exp(-t / tau)) +
                           fade * (swayScale_ * sway(onset + k, m, swayPhase_, rate_)));
    }
    const double top = b.forces.back();
    const int64_t release = samples(0.3);
    for (int64_t k = 0; k < release; ++k)
        b.forces.push_back(top + (w - top) * smoothstep((static_cast<double>(k) + 0.5) /
                                                        static_cast<double>(release)));

    JumpTruth t;
    t.kind = "isometric";
    t.startSample = t.onsetSample = onset;
    t.bodyMass = m;
    t.bodyWeight = w;
    const size_t first = static_cast<size_t>(onset - sample_);
    t.peakForce =
        *std::max_element(b.forces.begin() + static_cast<std::ptrdiff_t>(first), b.forces.end());
    for (int ms : {50, 90, 100, 150, 200, 250})
        t.forceAt.push_back(
            b.forces[first + static_cast<size_t>(std::llround(ms * rate_ / 1000.0))]);
    personOn_ = true;
    restingForce_ = w;
    segment_ = std::make_unique<TableSegment>(std::move(b.forces));
    tellTruth(t);
}

void PlateModel::advance()
{
    while (!unplugged_ &&
           (!segment_ || (segment_->length() >= 0 && segmentSample_ >= segment_->length())))
        startNext();
}

double PlateModel::nextForce()
{
    advance();
    const double f = segment_ ? segment_->force(segmentSample_) : lastForce_;
    ++segmentSample_;
    lastForce_ = f;
    // The frame's ringing is in the reading, not in what stands on the plate.
    const double ring = electronics_.ringingN > 0.0 ? ringing(sample_) : 0.0;
    ++sample_;
    return electronics_.ringingN > 0.0 ? f + ring : f;
}

int PlateModel::nextReading()
{
    const double f = nextForce();
    const double counts =
        electronics_.offset + f / electronics_.newtonsPerCount + electronics_.noise * noise_(rng_);
    return static_cast<int>(std::clamp(std::lround(counts), 0L, 4095L));
}

int PlateModel::nextBytes(uint8_t out[2])
{
    advance();
    if (unplugged_)
        return 0;
    encodeReading(nextReading(), out);
    if (corruptRate_ > 0.0 && unit_(rng_) < corruptRate_) {
        // A byte no pair can hold: tag 10 or 11.
        const auto which = static_cast<size_t>(unit_(rng_) < 0.5 ? 0 : 1);
        out[which] = static_cast<uint8_t>(0x80 | (static_cast<unsigned>(rng_()) & 0x7F));
    }
    return 2;
}
