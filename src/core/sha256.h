#pragma once
// SHA-256 (FIPS 180-4) of a byte string, in one call.

#include <array>
#include <cstddef>
#include <cstdint>

namespace vlmk {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256 (const void* data, std::size_t size) noexcept;

} // namespace vlmk
