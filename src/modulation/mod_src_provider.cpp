/*
 * Keeps the modulation sources in a published snapshot and forwards note, block and controller
 * events to them. An edit copies the current list, changes the copy and publishes it whole, so a
 * reader keeps walking the snapshot it took. Lookups hold a reference to the snapshot, while event
 * forwarding walks plain pointers prepared at publication. Because copying and publishing are
 * separate steps, edits must not overlap or one would be lost.
 */
#include "modulation/mod_src_provider.h"

#include "core/logging.h"
#include "params/mod_sys.h"
#include "modulation/modulation_registry.h"
#include "core/ids.h"

namespace vlmk {

// The slot starts with an empty snapshot, not null, so lookups and the first add can read it
// without a check. The hub may be null.
ModSrcProvider::ModSrcProvider (std::shared_ptr<IModSys> h)
    : hub (std::move (h)),
      mod_srcs (std::make_shared<const Published>())
{
    if (hub != nullptr)
        hub->provider = this;
}

ModSrcProvider::~ModSrcProvider()
{
    disconnect_all();
    // The hub is cleared only if it still points here; another provider built on the same hub may
    // have taken the place since.
    if (hub != nullptr && hub->provider == this)
        hub->provider = nullptr;
}

void ModSrcProvider::publish (const SourceList& list)
{
    // The plain pointers stay valid because the same snapshot holds the list that owns the
    // sources.
    auto next = std::make_shared<Published>();
    next->list = list;
    for (const auto& source : list)
    {
        next->all.push_back (source.get());
        // The answer is taken once per publication: a source that changes it later is moved in or
        // out only by the next publish.
        if (source->takes_voice_blocks())
        {
            next->voice_blocks.push_back (source.get());
            next->after_voice_blocks.push_back ({ source.get(), source->get_voice_block_output() });
        }
    }
    // Stored last, when all arrays are filled, so no reader sees a partly built snapshot.
    mod_srcs.store (std::move (next));
}

std::shared_ptr<const ModSrcProvider::SourceList> ModSrcProvider::get_mod_srcs() const
{
    auto latest = mod_srcs.load();
    // The returned pointer aims at the list but shares ownership of the whole snapshot, so it
    // stays valid after a newer one is published. The address is taken before latest is moved
    // from.
    const auto* list = &latest->list;
    return { std::move (latest), list };
}

void ModSrcProvider::add_mod_src (const std::shared_ptr<IModSrc>& source)
{
    if (source == nullptr)
        return;
    // Names are not checked for duplicates; lookups and removal by name take the first match.
    SourceList next (mod_srcs.load()->list);
    next.add (source);
    // The counter is handed over before publishing, so the source has it by the time the first
    // event arrives.
    source->set_sample_counter (&sample_count);
    publish (next);
}

void ModSrcProvider::remove_mod_src (const juce::String& name)
{
    const auto latest = get_mod_srcs();
    int found = -1;
    for (int i = 0; i < latest->size(); ++i)
    {
        if (latest->getUnchecked (i)->get_name() == name)
        {
            found = i;
            break;
        }
    }
    if (found < 0)
        return;

    // The modulations of the source's own parameters go first, while the source is still listed
    // and latest keeps it alive.
    const auto ids = latest->getUnchecked (found)->get_param_ids();
    if (hub != nullptr && hub->modulation_registry != nullptr)
        for (const auto& id : ids)
            hub->modulation_registry->remove_modulations_of_param (id);

    // Copied from the snapshot that was searched, not from a fresh load, so the found index still
    // fits.
    SourceList next (*latest);
    next.remove (found);
    publish (next);
}

std::shared_ptr<IModSrc> ModSrcProvider::get_mod_src (const juce::String& name) const
{
    const auto latest = get_mod_srcs();
    for (const auto& source : *latest)
        if (source->get_name() == name)
            return source;
    // A miss is logged as an error; has_mod_src asks the same question without logging.
    log_static_error ("ModSrcProvider::get_mod_src failed to find mod_src=" + name);
    return {};
}

std::shared_ptr<IModSrc> ModSrcProvider::get_mod_src_of_tree (const juce::ValueTree& source_tree) const
{
    return get_mod_src (get_object_id (source_tree));
}

bool ModSrcProvider::has_mod_src (const juce::String& name) const
{
    const auto latest = get_mod_srcs();
    for (const auto& source : *latest)
        if (source->get_name() == name)
            return true;
    return false;
}

bool ModSrcProvider::is_number_used (const juce::String& type_name, int number) const
{
    const auto latest = get_mod_srcs();
    // Numbers are counted per type, so two types may both use number 1.
    for (const auto& source : *latest)
        if (source->get_src_index() == number && source->get_type_name() == type_name)
            return true;
    return false;
}

int ModSrcProvider::next_free_number (const juce::String& type_name) const
{
    const auto latest = get_mod_srcs();
    juce::Array<int> used;
    for (const auto& source : *latest)
        if (source->get_type_name() == type_name)
            used.add (source->get_src_index());
    // The lowest gap from 1 up is taken: with 1, 2 and 4 used the result is 3, and with none used
    // it is 1.
    int i = 1;
    while (used.contains (i))
        ++i;
    return i;
}

template <typename Fn>
void ModSrcProvider::for_each_source (Fn&& fn)
{
    // The snapshot stays referenced by the slot and the pool keeps every
    // published list, so nothing is freed here, and no reference count is
    // touched per call.
    const auto* published = mod_srcs.get_realtime();
    if (published == nullptr)
        return;
    for (auto* source : published->all)
        fn (*source);
}

template <typename Fn>
void ModSrcProvider::for_each_voice_block_source (Fn&& fn)
{
    // Walks only the sources that took voice blocks at publication, which spares the others a
    // virtual call per voice.
    const auto* published = mod_srcs.get_realtime();
    if (published == nullptr)
        return;
    for (auto* source : published->voice_blocks)
        fn (*source);
}

// The note hooks below reach every listed source in list order, whether or not it takes voice
// blocks.
void ModSrcProvider::note_started (Voice* v) { for_each_source ([v] (IModSrc& s) { s.note_started (v); }); }
void ModSrcProvider::note_retriggered (Voice* v) { for_each_source ([v] (IModSrc& s) { s.note_retriggered (v); }); }
void ModSrcProvider::note_stopped (Voice* v) { for_each_source ([v] (IModSrc& s) { s.note_stopped (v); }); }
void ModSrcProvider::voice_ended (Voice* v) { for_each_source ([v] (IModSrc& s) { s.voice_ended (v); }); }
void ModSrcProvider::note_pressure_changed (Voice* v) { for_each_source ([v] (IModSrc& s) { s.note_pressure_changed (v); }); }
void ModSrcProvider::note_pitchbend_changed (Voice* v) { for_each_source ([v] (IModSrc& s) { s.note_pitchbend_changed (v); }); }
void ModSrcProvider::note_timbre_changed (Voice* v) { for_each_source ([v] (IModSrc& s) { s.note_timbre_changed (v); }); }
void ModSrcProvider::note_key_state_changed (Voice* v) { for_each_source ([v] (IModSrc& s) { s.note_key_state_changed (v); }); }

void ModSrcProvider::before_voice_block (Voice* v, int n)
{
    for_each_voice_block_source ([v, n] (IModSrc& s) { s.before_voice_block (v, n); });
}

void ModSrcProvider::before_voices_block (Voice* const* v, int count, int n)
{
    if (count > 0)
        for_each_voice_block_source ([v, count, n] (IModSrc& s) { s.before_voices_block (v, count, n); });
}

void ModSrcProvider::before_block (int n)
{
    for_each_source ([n] (IModSrc& s) { s.before_block (n); });
}

void ModSrcProvider::after_block (int n)
{
    // The counter moves only after every source has finished, so during a block they all read the
    // count at its start. With blocks of 512, the first block reads 0 throughout and the second
    // reads 512.
    for_each_source ([n] (IModSrc& s) { s.after_block (n); });
    // The audio thread is the only writer: a load and a store, no locked add.
    sample_count.store (sample_count.load (std::memory_order_relaxed) + n, std::memory_order_relaxed);
}

void ModSrcProvider::set_sample_rate (double rate)
{
    // Called where the synthesiser is prepared, outside the audio callback:
    // the latest list, not the audio side's snapshot.
    const auto latest = get_mod_srcs();
    for (const auto& source : *latest)
        source->set_sample_rate (rate);
}

void ModSrcProvider::handle_controller (int channel, int controller, int value)
{
    for_each_source ([=] (IModSrc& s) { s.handle_controller (channel, controller, value); });
}

void ModSrcProvider::handle_pitch_wheel (float position)
{
    for_each_source ([position] (IModSrc& s) { s.handle_pitch_wheel (position); });
}

} // namespace vlmk
