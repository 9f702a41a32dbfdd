/*
 * Hashes fixed messages with sha256 and compares the digests, written as hex text, with known
 * answers. One loop runs the whole table, and a failing row names its message length.
 */
#include "core/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace vlmk {
namespace {

std::string hex (const Sha256Digest& d)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (auto b : d)
    {
        // The high nibble comes first and a leading zero is kept, so a byte always gives two
        // characters: 0x0f becomes "0f".
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// The published FIPS 180 examples, and lengths around the padding
// boundaries (55/56 bytes: one or two final blocks; 64: a whole block).
TEST (Sha256, MatchesPublishedVectorsAndPaddingBoundaries)
{
    struct Case { std::string message; const char* digest; };
    // Padding adds at least nine bytes, so 119 + 9 = 128 fills two blocks exactly, the same edge
    // as 55 one block later.
    const Case cases[] {
        { "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
        { "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
        { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
          "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
        { "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
          "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1" },
        { std::string (55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318" },
        { std::string (56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a" },
        { std::string (63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34" },
        { std::string (64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb" },
        { std::string (119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb" },
        { std::string (1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0" },
    };
    // The size is passed along, so the empty message is hashed as zero bytes.
    for (const auto& c : cases)
        EXPECT_EQ (hex (sha256 (c.message.data(), c.message.size())), c.digest) << "length " << c.message.size();
}

} // namespace
} // namespace vlmk
