#include "web/login_queue.h"

#include <algorithm>

std::optional<uint64_t> LoginQueue::push(Ticket ticket)
{
    std::optional<uint64_t> turnedAway;
    if (size_ >= capacity_) {
        QString fullest;
        size_t most = 0;
        for (auto it = waiting_.cbegin(); it != waiting_.cend(); ++it)
            if (it->size() > most) {
                most = it->size();
                fullest = it.key();
            }
        const auto own = waiting_.constFind(ticket.address);
        if (own != waiting_.cend() && own->size() >= most)
            return ticket.id;
        std::deque<Ticket>& line = waiting_[fullest];
        // The least trusted, newest of them.
        auto worst = line.begin();
        for (auto it = line.begin(); it != line.end(); ++it)
            if (it->priority >= worst->priority)
                worst = it;
        turnedAway = worst->id;
        line.erase(worst);
        --size_;
        if (line.empty()) {
            waiting_.remove(fullest);
            turns_.erase(std::find(turns_.begin(), turns_.end(), fullest));
        }
    }
    std::deque<Ticket>& line = waiting_[ticket.address];
    if (line.empty())
        turns_.push_back(ticket.address);
    line.push_back(std::move(ticket));
    ++size_;
    return turnedAway;
}

std::optional<LoginQueue::Ticket>
LoginQueue::take(const std::function<bool(const QString& name)>& ready)
{
    std::optional<int> best;
    size_t turn = 0;
    std::deque<Ticket>::iterator chosen;
    for (size_t t = 0; t < turns_.size(); ++t) {
        // An earlier turn wins a tie.
        std::deque<Ticket>& line = waiting_[turns_[t]];
        for (auto it = line.begin(); it != line.end(); ++it)
            if ((!best || it->priority < *best) && ready(it->name)) {
                best = it->priority;
                turn = t;
                chosen = it;
            }
    }
    if (!best)
        return std::nullopt;
    const QString address = turns_[turn];
    std::deque<Ticket>& line = waiting_[address];
    Ticket ticket = std::move(*chosen);
    line.erase(chosen);
    --size_;
    turns_.erase(turns_.begin() + static_cast<long>(turn));
    if (line.empty())
        waiting_.remove(address);
    else
        turns_.push_back(address);
    return ticket;
}
