#include "core/analysis/trial_metrics.h"

const char* QualityFlagName(QualityFlagKind kind)
{
    switch (kind) {
    case QualityFlagKind::UnstableWeighing:
        return "unstable_weighing";
    case QualityFlagKind::WeightMismatch:
        return "weight_mismatch";
    case QualityFlagKind::ShortQuietStanding:
        return "short_quiet_standing";
    case QualityFlagKind::NoFlight:
        return "no_flight";
    case QualityFlagKind::NoLanding:
        return "no_landing";
    case QualityFlagKind::ShortFlight:
        return "short_flight";
    case QualityFlagKind::LongFlight:
        return "long_flight";
    case QualityFlagKind::SecondTakeoff:
        return "second_takeoff";
    case QualityFlagKind::Clipped:
        return "clipped";
    case QualityFlagKind::SquatJumpCountermovement:
        return "squat_jump_countermovement";
    case QualityFlagKind::LongContact:
        return "long_contact";
    case QualityFlagKind::DoubleContact:
        return "double_contact";
    case QualityFlagKind::NoFinalStanding:
        return "no_final_standing";
    case QualityFlagKind::HopNotFound:
        return "hop_not_found";
    case QualityFlagKind::NotAHop:
        return "not_a_hop";
    case QualityFlagKind::PullCountermovement:
        return "pull_countermovement";
    case QualityFlagKind::NoPlateau:
        return "no_plateau";
    case QualityFlagKind::NoBaseline:
        return "no_baseline";
    case QualityFlagKind::FailedWeighing:
        return "failed_weighing";
    case QualityFlagKind::ImplausibleVelocity:
        return "implausible_velocity";
    case QualityFlagKind::ImplausibleHeight:
        return "implausible_height";
    }
    return "unknown";
}
