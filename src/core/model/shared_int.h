#pragma once

#include <atomic>
#include <cstdint>

// A 32-bit value that the reader thread writes and the UI thread reads at the same time.
// Stores publish with release order and loads take acquire order, so a sample written before
// a count is stored is visible to whoever loads that count. Copying copies the value, so the
// records that hold these keep value semantics (a test can be backed up and restored).
class SharedInt
{
  public:
    constexpr SharedInt(int32_t v = 0) noexcept : value_(v) {}
    SharedInt(const SharedInt& other) noexcept : value_(other.load()) {}
    SharedInt& operator=(const SharedInt& other) noexcept
    {
        store(other.load());
        return *this;
    }
    SharedInt& operator=(int32_t v) noexcept
    {
        store(v);
        return *this;
    }

    operator int32_t() const noexcept { return load(); }
    int32_t load() const noexcept { return value_.load(std::memory_order_acquire); }
    void store(int32_t v) noexcept { value_.store(v, std::memory_order_release); }

    // Single-writer increment: only the thread that owns the field may call it.
    void increment() noexcept
    {
        value_.store(value_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }

  private:
    std::atomic<int32_t> value_;
};

static_assert(sizeof(SharedInt) == 4);
