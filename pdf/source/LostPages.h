#pragma once
// A mapped file that shrinks takes the pages past its new end with it: a
// read there raises SIGBUS, which would end the process. While a mapping is
// guarded, such a read finds zeros instead (the rest of the mapping is
// replaced by blank memory from the lost page on: a file shrinks from its
// end) and the guard remembers it, so that the repair ends with an error of
// its own. A SIGBUS at any other address goes to the handler that was there
// before, or ends the process as it would have.
#include <cstddef>

namespace pdf {

class LostPageGuard {
public:
    LostPageGuard() = default;
    // Guards [begin, begin + length) when a slot is free (Guarded() says).
    LostPageGuard(char* begin, size_t length);
    ~LostPageGuard();
    LostPageGuard(const LostPageGuard&) = delete;
    LostPageGuard& operator=(const LostPageGuard&) = delete;
    LostPageGuard(LostPageGuard&& other) noexcept;
    LostPageGuard& operator=(LostPageGuard&& other) noexcept;

    bool Guarded() const { return m_slot >= 0; }
    // A read found a page of the mapping lost.
    bool PagesLost() const;
    // Ends the guard; the mapping must still be in place.
    void Release();

private:
    int m_slot = -1;
};

}  // namespace pdf
