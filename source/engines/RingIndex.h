#pragma once

// Index into a ring of `length` samples for any offset, also a negative one:
// C++'s % keeps the sign of the dividend, which would read before the ring.
inline int ringIndex (int index, int length) noexcept
{
    const int r = index % length;
    return r < 0 ? r + length : r;
}
