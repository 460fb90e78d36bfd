#pragma once

// The logins waiting for their password check, fair between addresses: the next check goes to
// the address after the one served last (round robin), so a sprayer's made-up names wait in
// their own line while a real login from elsewhere is checked in its turn. Within that,
// logins a throttle trusts more (a lower priority number) go first. The queue is bounded; when
// it is full, the address with the most waiting gives up its newest, and a newcomer from
// that address is itself the one turned away.
//
// Plain data; main thread of the server only.

#include <QHash>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

class LoginQueue
{
  public:
    struct Ticket
    {
        uint64_t id = 0;
        QString name;    // as the throttle counts it
        QString address; // as the throttle counts it
        int priority = 0;
    };

    explicit LoginQueue(int capacity) : capacity_(capacity) {}

    // Queues the ticket; the id of the one turned away to make room (maybe this one), or none.
    [[nodiscard]] std::optional<uint64_t> push(Ticket ticket);
    // The next ticket whose name is ready, or none.
    std::optional<Ticket> take(const std::function<bool(const QString& name)>& ready);
    int size() const { return size_; }

  private:
    int capacity_;
    int size_ = 0;
    QHash<QString, std::deque<Ticket>> waiting_; // per address, in order of arrival
    std::deque<QString> turns_;                  // addresses; the front's turn is next
};
