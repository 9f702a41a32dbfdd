/*
 * Runs the plugin logger against a real log file in a temporary data root and compares the written
 * lines word for word. Most tests create the logger with PluginLogger::instance(), write through
 * it, through a Logging object or through the free functions, then read the file back from disk
 * and strip the time stamp. A line must therefore have reached the file by the time the logging
 * call returns. The last two tests check the time stamp format and the host tag hash as plain
 * functions, without a logger.
 */
#include "core/logging.h"

// Every file that logs includes the logger: it must not bring in more of the
// framework than the core module.
#if defined(JUCE_GRAPHICS_H_INCLUDED) || defined(JUCE_DATA_STRUCTURES_H_INCLUDED) || defined(JUCE_EVENTS_H_INCLUDED)
 #error "core/logging.h includes framework modules beyond juce_core"
#endif

#include "core/product.h"
#include "core/simd_self_test.h"
#include "platform/system_info.h"
#include "temp_data_roots.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <thread>
#include <vector>

namespace vlmk {

namespace {

// An error line ends with a blank and 52 "#".
const juce::String banner = " " + juce::String::repeatedString ("#", 52);
// Group 4 is the text after the stamp; groups 1 to 3 are the day, month and hour. Day and hour
// have no leading zero, so "05 Mar" does not match.
const std::regex time_stamp_prefix (R"(^([1-9]|[12][0-9]|3[01]) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} )"
                                    R"(([0-9]|1[0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]\.[0-9]{3}(.*)$)");

// Every test starts without a logger, with the data roots in a temporary folder.
class PluginLoggerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The logger goes first, so that none from before this test lives on while the data roots
        // change under it.
        PluginLogger::reset_for_tests();
        roots = std::make_unique<test::TempDataRoots>();
    }

    void TearDown() override
    {
        // Closing the logger still writes a detach line to the log file, so this comes before the
        // temporary roots are given up.
        PluginLogger::reset_for_tests();
        roots.reset();
    }

    juce::File log_file() const { return roots->user().getChildFile ("Velmarok").getChildFile ("Tolvar_logfile.txt"); }

    // Reads the whole file again on every call, so the result is a snapshot. Passing false removes
    // only truly empty lines and keeps those made of blanks; the index arithmetic in the header
    // test relies on the empty ones being gone.
    juce::StringArray lines() const
    {
        juce::StringArray result;
        result.addLines (log_file().loadFileAsString());
        result.removeEmptyStrings (false);
        return result;
    }

    // The text after the time stamp of a line; empty when the line has no stamp.
    static juce::String after_stamp (const juce::String& line)
    {
        std::smatch match;
        // The match keeps iterators into this string, so it has to be a named variable that lives
        // until group 4 has been read.
        const std::string text = line.toStdString();
        if (! std::regex_match (text, match, time_stamp_prefix))
            return {};
        return juce::String (match[4].str());
    }

    // Without any lines the index is -1, for which a StringArray returns an empty string; the
    // comparison then fails instead of reading out of range.
    juce::String last_line_after_stamp() const { return after_stamp (lines()[lines().size() - 1]); }

    static juce::String host() { return juce::PluginHostType().getHostDescription(); }
    static juce::String tag() { return PluginLogger::make_host_tag (host()); }

    std::unique_ptr<test::TempDataRoots> roots;
};

} // namespace

// Logging without a logger must be silent and must not create one as a side effect: neither the
// file nor its folder may appear.
TEST_F (PluginLoggerTest, NothingIsWrittenBeforeTheLoggerExists)
{
    log_static ("static");
    log_static_error ("static error");
    log_text_with_value ("value", 3);
    Logging owner (0);
    owner.instance_number = 5;
    // From here the object counts as the owner of instance 5, so its destructor also runs without
    // a logger at the end of the test.
    owner.owns_instance = true;
    owner.log ("instance");
    owner.log_error ("instance error");

    EXPECT_FALSE (log_file().exists());
    EXPECT_FALSE (roots->user().getChildFile ("Velmarok").exists());
}

// The header lines carry an empty tag, "[]", while lines written later carry the host tag. The
// last header line is the one that ties the host to its tag.
TEST_F (PluginLoggerTest, HeaderLinesInOrderWithEmptyTag)
{
    auto& logger = PluginLogger::instance();
    EXPECT_EQ (logger.get_log_file(), log_file());

    const auto all = lines();
    const juce::String welcome = juce::String ("Logfile for the audio plugin Tolvar by ") + maker_web_address;
    // Looks for a whole line equal to the welcome text, which has no time stamp. A missing line
    // gives -1, and the assertion below stops the test before that is used as an offset.
    const int welcome_index = all.indexOf (welcome);
    ASSERT_GE (welcome_index, 0);

    // The values come from the same functions on the running machine, so the test fixes the
    // wording and order of the lines, not the hardware.
    const juce::StringArray expected {
        "Juce   : " + juce::SystemStats::getJUCEVersion(),
        "Version: Tolvar 1.03",
       #if JUCE_DEBUG
        "Build  : Debug",
       #else
        "Build  : Release",
       #endif
        "System : " + SystemInfo::os_name() + " " + SystemInfo::os_kind() + " with " + juce::String (SystemInfo::logical_cpus())
            + " cores running at " + juce::String (SystemInfo::cpu_speed_mhz()) + " Mhz",
        "CPU    : " + SystemInfo::cpu_model() + " " + SystemInfo::cpu_vendor(),
        "Memory : " + juce::String (SystemInfo::memory_megabytes()) + " Megabyte",
        "SIMD   : " + simd_variant_report(),
        "SIMD   : " + cpu_simd_report(),
        "SIMD   : " + cpu_compatibility_report(),
        "Host   : " + host() + " referred to as " + tag(),
    };

    // The framework's banner ("Log started: ...") follows the welcome line.
    const int first_header = welcome_index + 2;
    // Also proves that nothing follows the host line, and keeps the loop's indices in range. With
    // the welcome line at index 1, the ten header lines start at 3 and the file has 13 lines.
    ASSERT_EQ (all.size(), first_header + expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (after_stamp (all[first_header + i]), " [] " + expected[i]) << all[first_header + i];

    EXPECT_EQ (logger.get_host_description(), host());
    EXPECT_EQ (logger.get_host_tag(), tag());
}

// Instance numbers count up and are not reused, while the "now" count follows the instances still
// open. After 1 and 2 are opened and 1 is closed, the next one gets number 3 with "now 2".
TEST_F (PluginLoggerTest, InstancesAreNumberedAndClosed)
{
    auto& logger = PluginLogger::instance();
    const juce::String in_host = " plugin(s) open in " + host();
    const juce::String prefix = " [" + tag() + "] ";

    // As the processor does: construct with 0, then open.
    auto first = std::make_unique<Logging> (0);
    // open_instance() hands out the number and writes the load line; the ownership flag then makes
    // this object the one whose destruction writes the close line.
    first->instance_number = logger.open_instance();
    first->owns_instance = true;
    EXPECT_EQ (last_line_after_stamp(), prefix + "Load instance (1) ... now 1" + in_host);

    Logging second (0);
    second.instance_number = logger.open_instance();
    second.owns_instance = true;
    EXPECT_EQ (second.instance_number, 2);
    EXPECT_EQ (last_line_after_stamp(), prefix + "Load instance (2) ... now 2" + in_host);

    {
        // Both objects carry number 1 without owning it, so their end at the closing brace must
        // add no line. The last line is therefore still the load line of instance 2.
        Logging part_of_first (first->instance_number);   // a model or editor of instance 1
        Logging copy (*first);
        EXPECT_FALSE (copy.owns_instance);
    }
    EXPECT_EQ (last_line_after_stamp(), prefix + "Load instance (2) ... now 2" + in_host);

    first.reset();
    EXPECT_EQ (last_line_after_stamp(), prefix + "(1) Close instance ... now 1" + in_host);

    // No Logging object takes ownership of number 3, so it gets no close line in this test.
    EXPECT_EQ (logger.open_instance(), 3);
    EXPECT_EQ (last_line_after_stamp(), prefix + "Load instance (3) ... now 2" + in_host);
}

TEST_F (PluginLoggerTest, LineForms)
{
    auto& logger = PluginLogger::instance();
    const juce::String prefix = " [" + tag() + "] ";
    const Logging three (3);

    struct Case
    {
        std::function<void()> write;
        juce::String expected;
    };
    // Number -1 leaves out the "(n)" part, and the free functions write "(-)" under the STATIC
    // tag. A double is printed with ten decimals, a float in its short form: 0.5 becomes
    // 0.5000000000, 1.5f stays 1.5. Errors read "ERROR - " with a tag and "ERROR: " when static.
    const Case cases[] = {
        { [&] { logger.log ("no instance", -1); }, prefix + "no instance" },
        { [&] { logger.log ("for three", 3); }, prefix + "(3) for three" },
        { [&] { logger.log_error ("bad", 3); }, prefix + "(3) ERROR - bad" + banner },
        { [&] { three.log ("hello"); }, prefix + "(3) hello" },
        { [&] { three.log ("values", 2, 0.5); }, prefix + "(3) values 2 0.5000000000" },
        { [&] { three.log_error ("failed"); }, prefix + "(3) ERROR - failed" + banner },
        { [&] { three.log_error ("failed", "twice"); }, prefix + "(3) ERROR - failed twice" + banner },
        { [] { log_static ("static"); }, " [ STATIC ] (-) static" },
        { [] { log_static ("static", 1.5f, true); }, " [ STATIC ] (-) static 1.5 true" },
        { [] { log_text_with_value ("name", juce::String ("x")); }, " [ STATIC ] (-) name x" },
        { [] { log_text_with_two_values ("size", 3, 4); }, " [ STATIC ] (-) size 3 4" },
        { [] { log_static_error ("broken"); }, " [ STATIC ] (-) ERROR: broken" + banner },
        { [] { log_static_error ("broken", 7); }, " [ STATIC ] (-) ERROR: broken 7" + banner },
    };
    for (const auto& c : cases)
    {
        c.write();
        EXPECT_EQ (last_line_after_stamp(), c.expected);
    }
}

// The end of the logger leaves one last line without an instance number. After that, logging must
// be silent again and must not bring the logger back.
TEST_F (PluginLoggerTest, DetachLineWhenDestroyed)
{
    PluginLogger::instance();
    PluginLogger::reset_for_tests();
    EXPECT_EQ (last_line_after_stamp(), " [" + tag() + "] Detach from " + host());

    const int count = lines().size();
    log_static ("after the logger is gone");
    EXPECT_EQ (lines().size(), count);
}

TEST_F (PluginLoggerTest, CreatedOnceFromManyThreads)
{
    // The vector has its full size before the threads start, so every thread writes to its own
    // element and no lock is needed. The elements are read after the joins.
    std::vector<PluginLogger*> seen (8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back ([&seen, i] { seen[i] = &PluginLogger::instance(); });
    for (auto& t : threads)
        t.join();

    for (auto* p : seen)
        EXPECT_EQ (p, seen[0]);
    // Equal pointers alone would not show a second logger that was built and thrown away; it would
    // have left a second header in the file.
    int headers = 0;
    for (const auto& line : lines())
        headers += line.contains ("] Juce   : ") ? 1 : 0;
    EXPECT_EQ (headers, 1);
}

TEST_F (PluginLoggerTest, LongFileIsCutToItsLastPartAtALineStart)
{
    juce::MemoryOutputStream text;
    // 250000 / 40 gives 6250 lines. The text is plain ASCII, so the character count checked below
    // is also the byte count.
    for (int i = 0; i < 250000 / 40; ++i)
        text << "old line " << zero_padded (i, 6) << " with some padding text\r\n";   // 40 bytes
    const juce::String original = text.toString();
    ASSERT_EQ (original.length(), 250000);
    ASSERT_TRUE (log_file().create());
    // The null line ending leaves the "\r\n" in the text as it is, which keeps every line at 40
    // bytes.
    ASSERT_TRUE (log_file().replaceWithText (original, false, false, nullptr));

    PluginLogger::instance();
    const auto content = log_file().loadFileAsString();
    const int banner_start = content.indexOf ("\r\n**********");
    ASSERT_GT (banner_start, 0);

    // What is kept of the old file: its tail, beginning at a line end.
    const auto kept = content.substring (0, banner_start);
    // The last 100000 bytes start at offset 150000, the beginning of a line, whose "\r\n" sits at
    // 150038. A tail that begins at that line end has 99962 characters, or 99961 from the "\n",
    // which is inside both limits.
    EXPECT_LE (kept.length(), 100000);
    EXPECT_GT (kept.length(), 100000 - 50);
    EXPECT_TRUE (original.endsWith (kept));
    EXPECT_TRUE (kept.startsWith ("\n") || kept.startsWith ("\r\n"));
    EXPECT_TRUE (kept.trimStart().startsWith ("old line "));
}

TEST (LogTimeStamp, DateTimeAndMilliseconds)
{
    struct Case
    {
        int year, month, day, hours, minutes, seconds, ms;
        const char* expected;
    };
    // Months count from 0, so 2 is March. Day and hour are not padded; minutes and seconds have
    // two digits and milliseconds three, so 7 ms is written as 007.
    const Case cases[] = {
        { 2024, 2, 5, 14, 3, 7, 7, "5 Mar 2024 14:03:07.007" },
        { 2023, 11, 31, 23, 59, 59, 999, "31 Dec 2023 23:59:59.999" },
        { 2025, 0, 1, 0, 0, 0, 0, "1 Jan 2025 0:00:00.000" },
        { 2025, 6, 14, 9, 10, 5, 42, "14 Jul 2025 9:10:05.042" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (log_time_stamp (juce::Time (c.year, c.month, c.day, c.hours, c.minutes, c.seconds, c.ms, true)),
                   c.expected);
}

TEST (LogHostTag, HexOfTheTextHash)
{
    // hash = hash * 31 + code point, modulo 2^32.
    const auto reference_hash = [] (const std::u32string& text) {
        // Unsigned arithmetic supplies the modulo by wrapping. "ab" gives 97 * 31 + 98 = 3105.
        uint32_t hash = 0;
        for (char32_t c : text)
            hash = hash * 31u + static_cast<uint32_t> (c);
        return hash;
    };
    // Takes the digits from the lowest up and puts each in front: 3105 gives 1, then 2, then C, so
    // "C21". The test comes after the body, so 0 yields "0" and not an empty text.
    const auto upper_hex = [] (uint32_t value) {
        juce::String hex;
        do
        {
            hex = juce::String::charToString ("0123456789ABCDEF"[value % 16]) + hex;
            value /= 16;
        } while (value != 0);
        return hex;
    };
    const auto from_utf32 = [] (const std::u32string& text) {
        return juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::juce_wchar*> (text.c_str())));
    };

    // The non-ASCII characters, one of them beyond 16 bits, would give a different result if the
    // hash ran over UTF-8 bytes or UTF-16 units.
    for (const std::u32string& text : { std::u32string(), std::u32string (U"Unknown"), std::u32string (U"Bitwig Studio"),
                                        std::u32string (U"Reaper \u00FC\u2699 \U0001F3B9"), std::u32string (U"a") })
        EXPECT_EQ (PluginLogger::make_host_tag (from_utf32 (text)), upper_hex (reference_hash (text)));

    // Fixed results that do not depend on the reference functions above: "a" is code point 97,
    // which is 61 in hex.
    EXPECT_EQ (PluginLogger::make_host_tag ({}), "0");
    EXPECT_EQ (PluginLogger::make_host_tag ("a"), "61");

    // Some description hashes with the top bit set: eight digits, no sign.
    bool found_top_bit = false;
    for (int i = 0; i < 1000 && ! found_top_bit; ++i)
    {
        // Varies two letters to get different texts: i = 27 gives "Host Bb". The loop ends at the
        // first hash with the top bit set.
        const std::u32string text = U"Host " + std::u32string (1, static_cast<char32_t> (U'A' + i % 26))
                                  + std::u32string (1, static_cast<char32_t> (U'a' + i / 26));
        const uint32_t hash = reference_hash (text);
        if (hash >= 0x80000000u)
        {
            found_top_bit = true;
            const auto tag = PluginLogger::make_host_tag (from_utf32 (text));
            EXPECT_EQ (tag.length(), 8);
            EXPECT_EQ (tag, upper_hex (hash));
        }
    }
    // Without this the test would pass even if the search had found no such hash and checked
    // nothing.
    EXPECT_TRUE (found_top_bit);
}

} // namespace vlmk
