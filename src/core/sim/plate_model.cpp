#include "core/sim/plate_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kG = 9.81;
constexpr double kPi = 3.14159265358979323846;
constexpr int64_t kRampSamples = 300; // placing a weight or stepping on takes about 0.3 s

double smoothstep(double s)
{
    s = std::clamp(s, 0.0, 1.0);
    return s * s * (3.0 - 2.0 * s);
}

// The slow sway of a person standing still: a few tenths of a percent of the body weight.
double sway(int64_t sample, double mass, double phase)
{
    const double t = static_cast<double>(sample) / 1000.0;
    return mass * kG *
           (0.003 * std::sin(2.0 * kPi * 0.6 * t + phase) +
            0.0015 * std::sin(2.0 * kPi * 1.3 * t + 1.7 * phase));
}

// Empty plate, a weight or a person standing: a smooth change from the previous force.
class StaticSegment : public ForceSegment
{
  public:
    StaticSegment(double from, double to, bool person, double mass, int64_t length,
                  int64_t firstSample, double phase)
        : from_(from), to_(to), person_(person), mass_(mass), length_(length), first_(firstSample),
          phase_(phase)
    {
    }
    double force(int64_t k) override
    {
        const double s = std::abs(to_ - from_) < 1e-9
                             ? 1.0
                             : smoothstep((static_cast<double>(k) + 0.5) / kRampSamples);
        double f = from_ + (to_ - from_) * s;
        if (person_)
            f += s * sway(first_ + k, mass_, phase_);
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

// Builds a jump sample by sample. Accelerations are taken at the middle of each millisecond,
// so that summing the samples gives the velocities the shapes were solved for.
struct JumpBuilder
{
    double mass;
    std::vector<double> forces;

    template <class Accel> void add(int64_t samples, Accel accel)
    {
        const double duration = static_cast<double>(samples) / 1000.0;
        for (int64_t k = 0; k < samples; ++k) {
            const double t = (static_cast<double>(k) + 0.5) / 1000.0;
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
    b.add(300,
          [&](double, double s) { return cAmp * std::sin(kPi * s) - kG * (1.0 - smoothstep(s)); });
    const double tau = 0.12, omega = 2.0 * kPi * 2.5, d = 0.05;
    b.add(700, [&](double t, double) {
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
    const double amp = ((vUp + vDown) * 1000.0 + kG * static_cast<double>(nc)) / sumSin;
    for (int64_t k = 0; k < nc; ++k)
        b.forces.push_back(
            b.mass * amp *
            std::sin(kPi * (static_cast<double>(k) + 0.5) / static_cast<double>(nc)));
}

int64_t samplesOf(double seconds)
{
    return std::max<int64_t>(1, std::llround(seconds * 1000.0));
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

std::string jumpTruthJson(const JumpTruth& t)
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

PlateModel::PlateModel(PlateElectronics electronics, uint64_t seed)
    : electronics_(electronics), rng_(seed)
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
                                               -1, sample_, swayPhase_);
    segmentSample_ = 0;
}

void PlateModel::begin(const Activity& a)
{
    const int64_t length = a.seconds > 0.0 ? samplesOf(a.seconds) : -1;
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
            a.kind == ActivityKind::StepOff && length < 0 ? 1000 : length, sample_, swayPhase_);
        return;
    case ActivityKind::Weight:
        personOn_ = false;
        restingForce_ = a.kg * kG;
        segment_ = std::make_unique<StaticSegment>(lastForce_, restingForce_, false, a.kg, length,
                                                   sample_, swayPhase_);
        return;
    case ActivityKind::Stand:
        personOn_ = true;
        personMass_ = a.kg > 0.0 ? a.kg : personMass_;
        restingForce_ = personMass_ * kG;
        segment_ = std::make_unique<StaticSegment>(lastForce_, restingForce_, true, personMass_,
                                                   length, sample_, swayPhase_);
        return;
    case ActivityKind::Repetitions: {
        // Each press lasts 1.2 s and is followed by 0.8 s of rest. It leaves and reaches the
        // resting force steeply, as a real press does: on a slow foot the noise would cross the
        // program's repetition threshold back and forth and split one press into several.
        const double base = lastForce_;
        std::vector<double> forces;
        for (double peak : a.peaks) {
            for (int k = 0; k < 1200; ++k) {
                const double s = std::sqrt(std::sin(kPi * (k + 0.5) / 1200.0));
                forces.push_back(std::max(0.0, base + (peak - base) * s));
            }
            forces.insert(forces.end(), 800, base);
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
    JumpBuilder b{m, {}};

    if (!personOn_ || std::abs(lastForce_ - m * kG) > 0.05 * m * kG) {
        StaticSegment stepOn(lastForce_, m * kG, true, m, -1, sample_, swayPhase_);
        for (int64_t k = 0; k < 1000; ++k)
            b.forces.push_back(stepOn.force(k));
    }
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
        b.add(samplesOf(tu), [&](double t, double) {
            const double s = std::sin(kPi * t / tu);
            return -au * s * s;
        });
        for (size_t k = from; k < b.forces.size() && k - from < 150; ++k)
            b.forces[k] += (1.0 - smoothstep((static_cast<double>(k - from) + 0.5) / 150.0)) *
                           sway(sample_ + static_cast<int64_t>(k), m, swayPhase_);
        vLow = -au * tu / 2.0;
        xLow = -au * tu * tu / 4.0;
        xTarget = 0.05 - xLow;
    } else if (countermovement) {
        // Unweighting and fall: force down to half the body weight and back in 0.45 s.
        const double tu = 0.45, au = 0.5 * kG;
        b.add(samplesOf(tu), [&](double t, double) { return -au * std::sin(kPi * t / tu); });
        vLow = -2.0 * au * tu / kPi;
        xLow = -au * tu * tu / kPi;
        xTarget = 0.05 - xLow; // take-off 5 cm above standing height (on the toes)
    } else {
        // Slowly into the squat (0.35 m in 1.2 s), held still for 0.5 s.
        const double td = 1.2, depth = 0.35;
        const double ad = depth * 2.0 * kPi / (td * td);
        b.add(samplesOf(td), [&](double t, double) { return -ad * std::sin(2.0 * kPi * t / td); });
        b.add(500, [](double, double) { return 0.0; });
        onset = sample_ + static_cast<int64_t>(b.forces.size());
        xTarget = depth + 0.05;
        if (a.dipM > 0.0) {
            // A small countermovement from the held squat: down by dipM and still again in
            // 0.25 s, right before the push.
            const double tc = 0.25;
            const double ac = a.dipM * 2.0 * kPi / (tc * tc);
            b.add(samplesOf(tc),
                  [&](double t, double) { return -ac * std::sin(2.0 * kPi * t / tc); });
            xTarget += a.dipM;
        }
    }

    // The push: a = B sin(πs) − g·smoothstep(s) rises from 0 and ends at −g (no force at
    // take-off). Its length tp puts the take-off at xTarget; B makes the take-off velocity v0.
    const double tpSolved = positiveRoot(0.1 * kG, 0.5 * (v0 + vLow), -xTarget);
    const int64_t np = std::clamp<int64_t>(samplesOf(tpSolved), 150, 1500);
    const double tp = static_cast<double>(np) / 1000.0;
    if (!smooth) {
        const double bAmp = kPi / 2.0 * ((v0 - vLow) / tp + kG / 2.0);
        b.add(np, [&](double, double s) { return bAmp * std::sin(kPi * s) - kG * smoothstep(s); });
    } else {
        // The same push, but its last unloadMs fall to no force along a smoothstep, as real
        // take-offs do. Force = P + B·Q; B is solved from the samples so that they give v0 exactly
        // from the onset on.
        const int64_t nu = std::clamp<int64_t>(samplesOf(a.unloadMs / 1000.0), 1, np / 2);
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
            vNow += (b.forces[k] / m - kG) / 1000.0;
        double sumP = 0.0, sumQ = 0.0;
        for (size_t k = 0; k < p.size(); ++k) {
            sumP += p[k] / m - kG;
            sumQ += q[k] / m;
        }
        const double bAmp = ((v0 - vNow) * 1000.0 - sumP) / sumQ;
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
            v += (b.forces[static_cast<size_t>(k - sample_)] / m - kG) / 1000.0;
            x += (before + v) / 2000.0;
            vMin = std::min(vMin, v);
            if (vMin < 0.0 && v >= 0.0) {
                lowest = k + 1;
                lowestX = x;
                break;
            }
        }
    }

    // Flight: nothing on the plate.
    const int64_t nf = samplesOf(2.0 * v0 / kG);
    b.forces.insert(b.forces.end(), static_cast<size_t>(nf), 0.0);
    const int64_t landing = takeoff + nf;

    addLanding(b, v0 - kG * static_cast<double>(nf) / 1000.0);

    personOn_ = true;
    restingForce_ = m * kG;
    segment_ = std::make_unique<TableSegment>(std::move(b.forces));

    if (jumpListener_) {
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
        truth.flightTime = static_cast<double>(nf) / 1000.0;
        truth.height = v0 * v0 / (2.0 * kG);
        truth.dip = countermovement ? 0.0 : a.dipM;
        jumpListener_(truth);
    }
}

std::vector<double> PlateModel::stepOnIfNeeded(double m)
{
    std::vector<double> forces;
    if (!personOn_ || std::abs(lastForce_ - m * kG) > 0.05 * m * kG) {
        StaticSegment stepOn(lastForce_, m * kG, true, m, -1, sample_, swayPhase_);
        for (int64_t k = 0; k < 1000; ++k)
            forces.push_back(stepOn.force(k));
    }
    return forces;
}

void PlateModel::tellTruth(JumpTruth truth)
{
    if (jumpListener_)
        jumpListener_(truth);
}

void PlateModel::beginDropJump(const Activity& a)
{
    if (a.kg > 0.0)
        personMass_ = a.kg;
    // From a box onto the empty plate: the plate is emptied first if something stands on it.
    const double m = personMass_;
    JumpBuilder b{m, {}};
    if (lastForce_ > 0.0) {
        StaticSegment off(lastForce_, 0.0, false, 0.0, -1, sample_, swayPhase_);
        for (int64_t k = 0; k < 1000; ++k)
            b.forces.push_back(off.force(k));
    }
    b.forces.insert(b.forces.end(), 200, 0.0);
    const double vDown = std::sqrt(2.0 * kG * std::max(0.01, a.height));
    const double v0 = std::sqrt(2.0 * kG * std::max(0.01, a.reboundHeight));
    const int64_t nc = std::clamp<int64_t>(samplesOf(a.contactMs / 1000.0), 60, 2000);
    const int64_t contact = sample_ + static_cast<int64_t>(b.forces.size());
    addContact(b, nc, vDown, v0);
    const int64_t takeoff = contact + nc;
    const int64_t nf = samplesOf(2.0 * v0 / kG);
    b.forces.insert(b.forces.end(), static_cast<size_t>(nf), 0.0);
    addLanding(b, v0 - kG * static_cast<double>(nf) / 1000.0);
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
    t.flightTime = static_cast<double>(nf) / 1000.0;
    t.height = v0 * v0 / (2.0 * kG);
    t.contactTime = static_cast<double>(nc) / 1000.0;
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
    JumpBuilder b{m, stepOnIfNeeded(m)};
    const int64_t nf = std::clamp<int64_t>(samplesOf(a.flightMs / 1000.0), 20, 2000);
    const int64_t nc = std::clamp<int64_t>(samplesOf(a.contactMs / 1000.0), 40, 2000);
    const double v0 = kG * static_cast<double>(nf) / 2000.0;
    {
        const int64_t np = 250;
        double sumSin = 0.0, sumStep = 0.0;
        for (int64_t k = 0; k < np; ++k) {
            const double sk = (static_cast<double>(k) + 0.5) / static_cast<double>(np);
            sumSin += std::sin(kPi * sk);
            sumStep += smoothstep(sk);
        }
        const double amp = (v0 * 1000.0 + kG * sumStep) / sumSin;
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
        addContact(b, nc, kG * static_cast<double>(nf) / 1000.0 - v0, v0);
        t.takeoffSample = t.contactSample + nc;
        t.landingSample = t.takeoffSample + nf;
        t.bodyMass = m;
        t.takeoffVelocity = v0;
        t.touchdownVelocity = kG * static_cast<double>(nf) / 1000.0 - v0;
        t.flightTime = static_cast<double>(nf) / 1000.0;
        t.contactTime = static_cast<double>(nc) / 1000.0;
        t.height = v0 * v0 / (2.0 * kG);
        truths.push_back(t);
    }
    b.forces.insert(b.forces.end(), static_cast<size_t>(nf), 0.0);
    addLanding(b, v0 - kG * static_cast<double>(nf) / 1000.0);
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
    JumpBuilder b{m, stepOnIfNeeded(m)};
    const double w = m * kG;
    const double peak = std::max(a.peakN, w + 1.0);
    const double tau = (peak - w) / std::max(1.0, a.riseNPerS);
    const int64_t onset = sample_ + static_cast<int64_t>(b.forces.size());
    const int64_t nh = std::clamp<int64_t>(samplesOf(a.holdSeconds), 300, 20000);
    for (int64_t k = 0; k < nh; ++k) {
        const double t = (static_cast<double>(k) + 0.5) / 1000.0;
        const double fade =
            k < 150 ? 1.0 - smoothstep((static_cast<double>(k) + 0.5) / 150.0) : 0.0;
        b.forces.push_back(w + (peak - w) * (1.0 - std::exp(-t / tau)) +
                           fade * sway(onset + k, m, swayPhase_));
    }
    const double top = b.forces.back();
    for (int64_t k = 0; k < 300; ++k)
        b.forces.push_back(top + (w - top) * smoothstep((static_cast<double>(k) + 0.5) / 300.0));

    JumpTruth t;
    t.kind = "isometric";
    t.startSample = t.onsetSample = onset;
    t.bodyMass = m;
    t.bodyWeight = w;
    const size_t first = static_cast<size_t>(onset - sample_);
    t.peakForce =
        *std::max_element(b.forces.begin() + static_cast<std::ptrdiff_t>(first), b.forces.end());
    for (int ms : {50, 90, 100, 150, 200, 250})
        t.forceAt.push_back(b.forces[first + static_cast<size_t>(ms)]);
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
    ++sample_;
    lastForce_ = f;
    return f;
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
