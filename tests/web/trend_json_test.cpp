// The web's trend data keeps drop jumps from different boxes apart, as the program's trend does.

#include "web/web_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kFirst = 1788264000;
const std::string kHeight = "height_flight_time_cm";

HistoryTrial jump(int64_t id, int64_t day, TestType type, std::optional<double> box = {})
{
    HistoryTrial t;
    t.id = id;
    t.time = kFirst + day * kDay;
    t.testType = type;
    t.boxHeightM = box;
    t.metrics.push_back({kHeight, 30.0 + static_cast<double>(id), "cm", 1});
    return t;
}

TEST(TrendJson, DropJumpsFromAnotherBoxAreNotInTheSeries)
{
    AthleteHistory h;
    h.name = "Mia Roth";
    h.trials = {jump(1, 0, TestType::Drop, 0.30), jump(2, 1, TestType::Countermovement),
                jump(3, 2, TestType::Drop, 0.30), jump(4, 3, TestType::Drop, 0.40)};
    struct Case
    {
        std::optional<TestType> type;
        std::vector<int> trials;
        double box; // NaN: none
    };
    const Case cases[] = {
        {TestType::Drop, {4}, 0.40},
        // Every test type: the countermovement jump, and the drop jumps of the latest box only.
        {std::nullopt, {2, 4}, 0.40},
        {TestType::Countermovement, {2}, NAN},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = trendJson(7, h, c.type, kHeight, SwcSettings());
        const QJsonObject trend = QJsonDocument::fromJson(bytes).object();
        std::vector<int> trials;
        for (const QJsonValue& p : trend[QLatin1String("points")].toArray())
            trials.push_back(p[QLatin1String("trial")].toInt());
        const std::string what = c.type ? testTypeName(*c.type) : "any";
        EXPECT_EQ(trials, c.trials) << what << "\n" << bytes.toStdString();
        if (std::isnan(c.box))
            EXPECT_TRUE(trend[QLatin1String("box_height_m")].isNull()) << what;
        else
            EXPECT_DOUBLE_EQ(trend[QLatin1String("box_height_m")].toDouble(), c.box) << what;
        // The sessions and their baselines are of the same values.
        EXPECT_EQ(trend[QLatin1String("sessions")].toArray().size(),
                  static_cast<qsizetype>(c.trials.size()))
            << what;
    }
}

} // namespace
