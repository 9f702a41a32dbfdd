// The generated embedded-resource index: names, lookup by hash, misses.
#if __has_include("BinaryData.h")
 #include "BinaryData.h"
#else
// The generated header is not on the test include path; the index itself is
// linked in through the library.
namespace BinaryData {
const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes);
}
#endif

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace {

const char* lookup (const char* name, int& size)
{
    size = -1;
    return BinaryData::getNamedResource (name, size);
}

// hash = hash * 31 + byte, bytes read as signed 8-bit values, modulo 2^32.
uint32_t name_hash (const std::string& name)
{
    uint32_t hash = 0;
    for (char c : name)
        hash = hash * 31u + static_cast<uint32_t> (static_cast<int32_t> (static_cast<int8_t> (c)));
    return hash;
}

// The files that the build embeds, found beside the sources.
juce::Array<juce::File> embedded_source_files()
{
    juce::Array<juce::File> files;
    const juce::File resources = juce::File (TOLVAR_SOURCE_DIR).getChildFile ("resources");
    for (const auto& entry : juce::RangedDirectoryIterator (resources, true, "*.ttf;*.png;*.svg"))
        files.add (entry.getFile());
    return files;
}

std::string resource_name_of (const juce::File& file)
{
    return (file.getFileNameWithoutExtension() + "_" + file.getFileExtension().substring (1)).toStdString();
}

} // namespace

TEST (EmbeddedResources, EveryFileIsFoundUnderItsNameWithItsBytes)
{
    const auto files = embedded_source_files();
    ASSERT_FALSE (files.isEmpty());

    std::set<uint32_t> hashes;
    for (const auto& file : files)
    {
        const auto name = resource_name_of (file);
        SCOPED_TRACE (name);

        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));

        int size = 0;
        const char* data = lookup (name.c_str(), size);
        ASSERT_NE (data, nullptr);
        ASSERT_EQ (static_cast<size_t> (size), bytes.getSize());
        EXPECT_EQ (juce::MemoryBlock (data, static_cast<size_t> (size)), bytes);

        EXPECT_TRUE (hashes.insert (name_hash (name)).second) << "two resource names share a hash";
    }
}

TEST (EmbeddedResources, FontsAreEmbedded)
{
    for (const char* name : { "Exo2Regular_ttf", "Exo2Medium_ttf", "Exo2Bold_ttf" })
    {
        int size = 0;
        const auto* data = reinterpret_cast<const unsigned char*> (lookup (name, size));
        ASSERT_NE (data, nullptr) << name;
        ASSERT_GT (size, 4) << name;
        // TrueType outlines start with version 1.0.
        EXPECT_EQ (data[0], 0x00);
        EXPECT_EQ (data[1], 0x01);
        EXPECT_EQ (data[2], 0x00);
        EXPECT_EQ (data[3], 0x00);
    }
}

TEST (EmbeddedResources, MissesGiveNullAndSizeZero)
{
    for (const char* name : { "exo2regular_ttf", "Exo2Regular.ttf", "Exo2Regular", "", "Exo2Regular_ttf ", "no_such_png" })
    {
        int size = -1;
        EXPECT_EQ (lookup (name, size), nullptr) << name;
        EXPECT_EQ (size, 0) << name;
    }

    int size = -1;
    EXPECT_EQ (lookup (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
}

// The lookup compares hashes only: another name with the same hash finds
// the same resource.
TEST (EmbeddedResources, LookupIsByHashWithSignedBytes)
{
    int size = 0;
    const char* regular = lookup ("Exo2Regular_ttf", size);
    ASSERT_NE (regular, nullptr);
    const int regular_size = size;

    // "tf" -> "uG": 31 * ('t' + 1) + ('f' - 31) gives the same hash.
    const std::string same_hash = "Exo2Regular_tuG";
    ASSERT_EQ (name_hash (same_hash), name_hash ("Exo2Regular_ttf"));
    EXPECT_EQ (lookup (same_hash.c_str(), size), regular);
    EXPECT_EQ (size, regular_size);

    // "tf" -> "x\xEA": 31 * 4 + (-22) == 102 - 102 only when 0xEA counts as -22.
    const std::string high_byte = "Exo2Regular_tx\xEA";
    ASSERT_EQ (name_hash (high_byte), name_hash ("Exo2Regular_ttf"));
    EXPECT_EQ (lookup (high_byte.c_str(), size), regular);
    EXPECT_EQ (size, regular_size);
}
