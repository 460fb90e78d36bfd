#include "web/board_view.h"

#include "store/day_board_source.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

BoardView boardView(const std::string& date, const std::vector<BoardTrial>& trials)
{
    BoardView v;
    v.date = date;
    v.board = dayBoardByName(trials);
    // The board keeps rows by name; a link needs the one athlete of that name.
    v.athleteIds.assign(v.board.athletes.size(), -1);
    for (const BoardTrial& t : trials) {
        const auto row = std::find(v.board.athletes.begin(), v.board.athletes.end(), t.athlete);
        if (row == v.board.athletes.end())
            continue;
        int64_t& id = v.athleteIds[static_cast<size_t>(row - v.board.athletes.begin())];
        id = id == -1 || id == t.athleteId ? t.athleteId : 0;
    }
    std::replace(v.athleteIds.begin(), v.athleteIds.end(), int64_t{-1}, int64_t{0});
    v.trials = static_cast<int>(std::count_if(trials.begin(), trials.end(),
                                              [](const BoardTrial& t) { return !t.excluded; }));
    return v;
}

std::optional<int64_t> noonOf(const QString& day)
{
    // Exactly YYYY-MM-DD: Qt's own parsing would also take other spellings.
    static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    if (!form.match(day).hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(day, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return QDateTime(date, QTime(12, 0)).toSecsSinceEpoch();
}

QString today()
{
    return QDate::currentDate().toString(Qt::ISODate);
}
