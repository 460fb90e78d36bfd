#pragma once

// The settings of every analysis: the jump's, the drop jump's and hops', the isometric pull's
// and the force test's thresholds in one value. Whoever runs an analysis passes them: the
// program and the database take them from the home's settings, the metrics command from its
// options, so no analysis silently runs with other settings than the ones its caller keeps.

enum class JumpType
{
    Countermovement,
    Squat,
};

// Where a jump's movement begins, for its time to take-off and RSI modified; the velocity is
// integrated from the fitted onset whatever the rule, so the heights do not depend on it.
enum class JumpOnsetRule
{
    Fitted,    // the force leaves body weight by onsetSds SD (at least 1 %), followed back to
               // where it left the quiet band and to the start of the best-fitting departure
    Threshold, // the first sample that leaves body weight by that limit
    Before30,  // 30 ms before that sample (Owen et al. 2014)
};

// How isometric pulls find their onset.
enum class OnsetRule
{
    Sds,     // body weight + onsetSds × SD of the weighing, followed back to where it rose
    Force,   // body weight + onsetForce N
    Percent, // body weight + onsetPercent % of it
};

// The settings of every analysis; each result carries them. Defaults follow the literature
// (see the metrics command's help).
struct AnalysisOptions
{
    JumpType type = JumpType::Countermovement;
    // Force below which the plate counts as empty while the flight is looked for. Take-off and
    // landing then use a threshold derived from the noise of the empty plate during the flight.
    double takeoffThreshold = 20.0; // N
    double onsetSds = 5.0;          // movement: the force leaves body weight by this many SD
    JumpOnsetRule jumpOnset = JumpOnsetRule::Fitted;
    OnsetRule onsetRule = OnsetRule::Sds; // isometric pulls
    double onsetForce = 20.0;             // N above body weight, OnsetRule::Force
    double onsetPercent = 2.5;            // % of body weight above it, OnsetRule::Percent
    double contactLimitMs = 250.0;        // a drop jump's contact longer than this is flagged
    double hopContactLimitMs = 500.0;     // a contact longer than this is not a hop
    double squatDipPercent = 0.0;         // squat jumps: a dip deeper than this % of body
                                          // weight is a countermovement; 0 = onsetSds × SD

    bool operator==(const AnalysisOptions&) const = default;
};
