// SPDX-License-Identifier: GPL-3.0-or-later
// Integers read from JSON that comes from outside the program (the settings
// file, the remote settings, the code-hosting service, the extensions
// website, the photo service). Such a number may be a float far beyond any
// integer (1e300) or an unsigned value above what a signed integer holds
// (and a document made in code may hold an infinity or NaN); converting
// those with a cast is undefined or wraps. Here they read as "no value",
// and the caller uses its fallback.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace torvia {

class JsonNumber {
public:
    // The value as an Int when it is a number that Int holds: an integer in
    // Int's range, or a finite float whose whole part is (the fraction is
    // dropped, towards zero). nullopt for anything else.
    template <typename Int, typename Json>
    static std::optional<Int> integer(const Json& v) {
        static_assert(std::numeric_limits<Int>::is_integer);
        if (v.is_number_unsigned()) {
            const auto u = v.template get<std::uint64_t>();
            if (!std::in_range<Int>(u)) return std::nullopt;
            return static_cast<Int>(u);
        }
        if (v.is_number_integer()) {
            const auto i = v.template get<std::int64_t>();
            if (!std::in_range<Int>(i)) return std::nullopt;
            return static_cast<Int>(i);
        }
        if (v.is_number_float()) {
            const double d = std::trunc(v.template get<double>());
            // Int holds [lowest, 2^digits): both ends are exact doubles.
            const double upper = std::ldexp(1.0, std::numeric_limits<Int>::digits);
            const double lower = std::numeric_limits<Int>::is_signed ? -upper : 0.0;
            if (!std::isfinite(d) || d < lower || d >= upper) return std::nullopt;
            return static_cast<Int>(d);
        }
        return std::nullopt;
    }

    // The same, or fallback.
    template <typename Int, typename Json>
    static Int integerOr(const Json& v, Int fallback) {
        return integer<Int>(v).value_or(fallback);
    }
};

} // namespace torvia
