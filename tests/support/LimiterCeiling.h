#pragma once

// The output limiter's ceiling, -0.3 dBFS as a gain.
inline constexpr float limiterCeiling = 0.96605086f;
