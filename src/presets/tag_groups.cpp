/*
 * Builds the ordered list of tag categories, with the built-in ones passing through the same
 * duplicate check as those a caller adds.
 */
#include "presets/tag_groups.h"

namespace vlmk {

void TagGroups::add_category (const juce::String& name, const juce::StringArray& words)
{
    TagGroup group { name, {} };
    // Case counts, so "Bass" and "BASS" both stay. First-seen order is kept because TagGroup::word
    // finds words by position.
    for (const auto& w : words)
        group.words.addIfNotAlreadyThere (w, false);
    categories.add (group);
}

// Appends without looking at what is already there, so a second call would double all seven. An
// entry with a blank in it, such as "SLOW ATTACK", is one word of its group.
void TagGroups::add_builtin_categories()
{
    add_category ("TYPE", { "ATMO", "BASS", "BRASS", "DRONE", "DRUM", "FX", "KEYS", "LEAD", "MALLETS", "PAD",
                            "SEQUENCE", "STRING", "SYNTH", "TEXTURE" });
    add_category ("CHARACTER", { "EPIC", "CINEMATIC", "ENIGMATIC", "SYNTHETIC", "MYSTICAL", "FUTURISTIC", "VINTAGE",
                                 "MODERN", "DRAMATIC", "AMBIENT", "URBAN", "WTF", "CHORD" });
    add_category ("TIMBRE", { "METALLIC", "GLASSY", "NOISY", "DULL", "RESONANT", "HARMONIUS", "INHARMONIC",
                              "DISSONANT", "RASPY", "GRAINY", "MELLOW", "DEEP LOW" });
    add_category ("TONE", { "BRIGHT", "DARK", "CLEAN", "DIRTY", "THIN", "PHAT", "WARM", "COLD", "SOFT", "HARD",
                            "HEAVY", "LIGHT", "AIRY" });
    add_category ("MOOD", { "JOYFUL", "LIVELY", "MYSTERIOUS", "EERIE", "SCARY", "TRANQUIL", "TENDER", "RELAXING",
                            "NEUTRAL", "NERVOUS" });
    add_category ("MOTION", { "STATIC", "ORGANIC", "SIMPLE", "COMPLEX", "PULSING", "EVOLVING", "HYPNOTIC", "STUTTER",
                              "GLITCHY", "ECHOING", "CHAOTIC", "SLOW MOTION", "FAST MOTION" });
    add_category ("SHAPE", { "PERCUSSIVE", "SLOW ATTACK", "FAST ATTACK", "PLUCKED", "SUSTAINED", "SHORT", "LONG TAIL",
                             "LEGATO", "SLURRED", "STACCATO", "ARPEGGIATED", "RHYTHMIC" });
}

} // namespace vlmk
