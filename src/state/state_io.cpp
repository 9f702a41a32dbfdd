// Save and load of TheState: host blobs, preset files and set_plugin_state.

#include "state/the_state.h"

#include "core/file_utils.h"
#include "core/to_string.h"
#include "core/user_message.h"
#include "params/param_registry.h"
#include "state/bounded_reader.h"
#include "core/ids.h"
#include "state/setup.h"
#include "state/xml_prescan.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace vlmk {

namespace {

// Bounds of the XML form, checked before parsing.
constexpr size_t max_xml_bytes = 4 * 1024 * 1024;

// The stored value of a PARAM node as a number; nothing when it is absent
// (a non-finite one is left out by the reader), no number, or text (the XML
// form) that is no plain decimal number.
std::optional<double> stored_param_value (const juce::ValueTree& node)
{
    const auto* stored = node.getPropertyPointer (value);
    if (stored == nullptr)
        return std::nullopt;
    if (stored->isString())
    {
        const auto text = stored->toString().trim();
        if (text.isEmpty() || ! text.containsOnly ("0123456789+-.eE"))
            return std::nullopt;
    }
    else if (! (stored->isDouble() || stored->isInt() || stored->isInt64() || stored->isBool()))
    {
        return std::nullopt;
    }
    return static_cast<double> (*stored);
}

// A value tree has no text content: text between elements of a loaded XML
// state carries nothing and is removed before the conversion (which refuses
// it). Nesting is bounded by the pre-scan.
void remove_text_elements (juce::XmlElement& element)
{
    element.deleteAllTextElements();
    for (auto* child : element.getChildIterator())
        remove_text_elements (*child);
}

// Attributes that no reading as a number could take (see
// overruns_number_reading) go, as a binary state's non-finite numbers do:
// their readers take the default.
void remove_unreadable_numbers (juce::XmlElement& element)
{
    for (int i = element.getNumAttributes(); --i >= 0;)
        if (overruns_number_reading (element.getAttributeValue (i)))
            element.removeAttribute (element.getAttributeName (i));
    for (auto* child : element.getChildIterator())
        remove_unreadable_numbers (*child);
}

void append_copy_of_access_tree (juce::ValueTree& copy, const TheState::TreeAccess& access)
{
    if (access.getter)
        if (auto live = access.getter(); live.isValid())
            copy.appendChild (live.createCopy(), nullptr);
}

juce::String setup_name_of (const juce::ValueTree& tree)
{
    return tree.getProperty ("SetupName", "invalid").toString();
}

} // namespace

//==============================================================================
juce::ValueTree TheState::copy_root_locked()
{
    // copyState flushes the host parameter values into their PARAM nodes
    // under the parameter-state object's lock, then copies the root.
    return host_params != nullptr ? host_params->copyState() : detached_root.createCopy();
}

juce::ValueTree TheState::copy_root()
{
    const LockWithCounter::ScopedLock lock (*model_lock);
    return copy_root_locked();
}

void TheState::write_state (juce::MemoryBlock& dest, bool as_xml)
{
    _on_before_save.emit();
    for (int i = 0; i < listeners.size(); ++i)
        listeners[i]->before_save();

    const LockWithCounter::ScopedLock lock (*model_lock);
    auto copy = copy_root_locked();

    // Copies, so that the live setup trees keep their parents.
    if (setup_access.getter)
    {
        append_copy_of_access_tree (copy, setup_access);
        log ("stored the current setup '" + setup_name_of (setup_access.getter()) + "'");
    }
    if (instance_values_access.getter)
    {
        append_copy_of_access_tree (copy, instance_values_access);
        log ("stored the current instance values'");
    }

    if (as_xml)
    {
        if (auto xml = copy.createXml())
            juce::AudioProcessor::copyXmlToBinary (*xml, dest);
        return;
    }

    juce::MemoryOutputStream out (dest, false);
    copy.writeToStream (out);
}

//==============================================================================
juce::ValueTree TheState::read_state_stream (const void* data, size_t size)
{
    int dropped = 0;
    auto tree = read_bounded_value_tree (data, size, state_tree_limits(), &dropped);
    if (dropped > 0)
        log ("left out " + juce::String (dropped) + " properties of the loaded state that held no finite number");
    return tree;
}

bool TheState::read_state (const void* data, int size, bool as_xml, const juce::StringArray& keep_param_ids)
{
    const bool usable = data != nullptr && size > 0 && static_cast<size_t> (size) <= max_state_bytes;
    juce::ValueTree new_state;

    if (as_xml)
    {
        std::unique_ptr<juce::XmlElement> xml;
        if (usable && size > 8)
        {
            const auto* bytes = static_cast<const char*> (data);
            const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
            if (std::memcmp (bytes, "VC2!", 4) == 0 && length > 0 && length < 0x80000000u)
            {
                auto text_bytes = juce::jmin (static_cast<size_t> (length), static_cast<size_t> (size) - 8, max_xml_bytes);
                if (const auto* zero = std::memchr (bytes + 8, 0, text_bytes))
                    text_bytes = static_cast<size_t> (static_cast<const char*> (zero) - (bytes + 8));

                if (juce::CharPointer_UTF8::isValidString (bytes + 8, static_cast<int> (text_bytes)))
                {
                    const auto text = juce::String::fromUTF8 (bytes + 8, static_cast<int> (text_bytes));
                    if (prescan_xml (text, XmlPrescanLimits{}).accepted)
                        xml = juce::XmlDocument::parse (text);
                }
            }
        }

        if (xml == nullptr)
        {
            Logging::log_error ("can't load plugin state as it is empty");
            show_error ("Can't load - invalid format!");
            return false;
        }

        const auto root_type = get_root().getType().toString();
        // Tags are case-sensitive: "sarn_plugin" is another tag.
        if (xml->getTagName() != root_type)
        {
            Logging::log_error ("con't load plugin state as it has wrong type - no tag '" + root_type + "'");
            show_error ("Can't load - invalid format");
            return false;
        }
        remove_text_elements (*xml);
        remove_unreadable_numbers (*xml);
        new_state = juce::ValueTree::fromXml (*xml);
    }
    else if (usable)
    {
        new_state = read_state_stream (data, static_cast<size_t> (size));
    }

    if (! new_state.isValid() || ! new_state.getChildWithName (PARTS).isValid())
    {
        Logging::log_error ("can't load plugin state as the format is incorrect.");
        return false;
    }

    if (hands_over_loads())
    {
        // The blob is checked; the setups and the parts change on the message thread.
        bool loaded = false;
        return run_load_on_message_thread ([&] { loaded = read_state_tree (new_state, true, keep_param_ids); })
               && loaded;
    }

    return read_state_tree (new_state, true, keep_param_ids);
}

void TheState::take_loaded_access_tree (juce::ValueTree& new_state, const TreeAccess& access, bool apply,
                                        const juce::String& log_text, bool with_setup_name)
{
    if (access.type_name.isEmpty())
        return;

    auto loaded = new_state.getChildWithName (access.type_name);
    if (! loaded.isValid())
        return;

    new_state.removeChild (loaded, nullptr);
    if (! apply || ! access.getter)
        return;

    log (with_setup_name ? log_text + setup_name_of (loaded) + "'" : log_text);
    if (access.apply_loaded)
        access.apply_loaded (loaded);
    if (access.set_modified)
        access.set_modified (false);
}

bool TheState::read_state_tree (juce::ValueTree new_state, bool from_host, const juce::StringArray& keep_param_ids)
{
    // Setup and instance values belong to the player: only a host blob
    // brings them; a preset file's copies are dropped.
    take_loaded_access_tree (new_state, setup_access, from_host, "Received setup '", true);
    take_loaded_access_tree (new_state, instance_values_access, from_host, "Received instance vals", false);

    auto loaded_parts = new_state.getChildWithName (PARTS);
    if (! loaded_parts.isValid())
    {
        Logging::log_error ("can't load plugin state as the format is incorrect.");
        return false;
    }

    // A state read from data is tied to no file.
    loaded_parts.setProperty (PATCH_FILENAME, juce::String(), nullptr);

    set_plugin_state (new_state, "switch sound", keep_param_ids, false);
    return true;
}

//==============================================================================
bool TheState::is_foreign_thread() const
{
    return ! juce::MessageManager::existsAndIsCurrentThread() && in_place_thread.load() != std::this_thread::get_id();
}

bool TheState::hands_over_loads() const
{
    return is_foreign_thread() && (! is_validation_host || has_open_editor());
}

bool TheState::run_load_on_message_thread (const std::function<void()>& load)
{
    switch (call_on_message_thread (load, host_load_wait_ms))
    {
        case MessageThreadCall::ran:
            return true;
        case MessageThreadCall::not_posted:
            // No message loop runs: nothing else can touch the state.
            load();
            return true;
        case MessageThreadCall::withdrawn:
        case MessageThreadCall::runs_later:
            break;
    }
    Logging::log_error ("can't set new plugin state - the message thread did not take it within "
                        + juce::String (host_load_wait_ms) + " ms");
    return false;
}

void TheState::set_plugin_state (juce::ValueTree new_state, const juce::String& transaction_name,
                                 const juce::StringArray& keep_param_ids, bool mark_dirty_after)
{
    if (hands_over_loads())
    {
        // The message thread works on a copy: the caller's tree stays as it is.
        const auto own_copy = new_state.createCopy();
        run_load_on_message_thread ([&] { apply_state (own_copy, transaction_name, keep_param_ids, mark_dirty_after); });
        return;
    }

    // A validation host without an editor may run no message loop: the
    // state is applied in place after a wait.
    if (is_foreign_thread())
        juce::Thread::sleep (host_load_wait_ms);

    apply_state (std::move (new_state), transaction_name, keep_param_ids, mark_dirty_after);
}

void TheState::apply_state (juce::ValueTree new_state, const juce::String& transaction_name,
                            const juce::StringArray& keep_param_ids, bool mark_dirty_after)
{
    log ("TheState::set_plugin_state starts ...");

    for (int i = 0; i < listeners.size(); ++i)
        listeners[i]->before_load();
    _on_before_load.emit();

    // Leaving by any path: the transaction closes, the lock is released, then
    // every listener is told (members are destroyed in reverse order).
    const ScopeGuard end_guard ([this]
    {
        for (int i = 0; i < listeners.size(); ++i)
            listeners[i]->state_loaded();
        _on_state_loaded.emit();
        loading = false;
        log ("TheState::set_plugin_state ended.");
    });

    const LockWithCounter::ScopedLock lock (*model_lock);

    std::optional<ScopeGuard> transaction_guard;
    if (undo_manager != nullptr)
    {
        undo_manager->begin_transaction (transaction_name);
        transaction_guard.emplace ([this]
        {
            _on_load_transaction_end.emit();
            undo_manager->end_transaction();
        });
    }

    if (new_state.isValid())
        new_state = migrate_loaded_state (new_state);
    if (state_converter && new_state.isValid())
        new_state = state_converter (new_state);

    // Checked before anything changes: a refused state leaves the parts as they are.
    const auto loaded_parts = new_state.getChildWithName (PARTS);
    if (! loaded_parts.isValid())
    {
        Logging::log_error ("can't set new plugin state - format error");
        show_error ("Can't load - invalid format!");
        return;
    }

    log ("before copying new state");
    set_dirty (mark_dirty_after);
    loading = true;

    for (int i = parts.getNumChildren(); --i >= 0;)
    {
        auto part_tree = parts.getChild (i);
        for (int j = part_tree.getNumChildren(); --j >= 0;)
            part_tree.removeChild (j, undo_manager);
    }

    set_patch_name (loaded_parts.getProperty (PATCH_NAME, "PRESET").toString(), false);

    // A stored file name may only clear or keep the current one: it never
    // points the next save at a file the stored text names.
    const auto loaded_file = loaded_parts.getProperty (PATCH_FILENAME, juce::String()).toString();
    const auto kept_file = (loaded_file == get_patch_filename()) ? loaded_file : juce::String();
    parts.setProperty (PATCH_FILENAME, kept_file, undo_manager);

    _any_property_not_updated = false;
    for (int i = 0; i < parts.getNumChildren(); ++i)
    {
        auto current = parts.getChild (i);
        const auto loaded = loaded_parts.getChildWithName (current.getType());
        if (! loaded.isValid())
            continue;

        copy_part_properties (loaded, current, default_state.getChild (i));

        auto* part = get_part_of_type (current.getType().toString());
        if (part != nullptr && ! part->sanitize (loaded))
            continue;

        copy_part_children (loaded, current);
    }

    if (const auto params = registry.lock(); ! eternal_object_ids && params != nullptr)
        params->reset_host_params_except (keep_param_ids);

    apply_host_params (new_state, keep_param_ids);

    if (host_params != nullptr)
        host_params->copyState();
    if (! mark_dirty_after)
        post_load_dirty (_any_property_not_updated);
}

void TheState::copy_part_properties (const juce::ValueTree& loaded, juce::ValueTree& current,
                                     const juce::ValueTree& defaults)
{
    auto* part = get_part_of_type (current.getType().toString());

    for (int i = 0; i < defaults.getNumProperties(); ++i)
    {
        const auto name = defaults.getPropertyName (i);
        if (part != nullptr && ! part->accepts_property (current, name))
        {
            log ("property not updated: " + name.toString());
            _any_property_not_updated = true;
            continue;
        }

        const auto* loaded_value = loaded.getPropertyPointer (name);
        current.setProperty (name, loaded_value != nullptr ? *loaded_value : defaults.getProperty (name), undo_manager);
    }
}

void TheState::copy_part_children (const juce::ValueTree& loaded, juce::ValueTree& current)
{
    for (const auto& child : loaded)
        current.appendChild (child.createCopy(), undo_manager);
}

void TheState::apply_host_params (const juce::ValueTree& new_state, const juce::StringArray& keep_param_ids)
{
    int ignored = 0;
    for (const auto& node : new_state)
    {
        if (! node.hasType (PARAM))
            continue;

        const auto param_id = node.getProperty (id).toString();
        if (keep_param_ids.contains (param_id))
            continue;

        auto* parameter = find_host_param (param_id);
        if (parameter == nullptr)
        {
            log_static_error ("param_id" + juce::String ("=") + param_id + " " + "ignored");
            continue;
        }

        // Outside input: a value that is no finite number is dropped (the
        // parameter keeps the value it has, its default after a reset);
        // others are snapped into the parameter's range.
        const auto loaded_value = stored_param_value (node);
        if (! loaded_value.has_value())
            continue;
        const auto stored = *loaded_value;
        if (! std::isfinite (stored) || std::abs (stored) > std::numeric_limits<float>::max())
            continue;

        const auto target = parameter->convertTo0to1 (static_cast<float> (stored));
        if (std::abs (parameter->getValue() - target) < param_equal_tolerance)
        {
            ++ignored;
            continue;
        }
        parameter->setValueNotifyingHost (target);
    }

    log_static ("Ignored " + juce::String (ignored) + " many parameters because of equal value.");
}

void TheState::post_load_dirty (bool flag)
{
    log (juce::String ("_any_property_not_updated 1: ") + to_string (flag));

    // The hold and its timer belong to the message thread; a load applied
    // in place elsewhere starts them there.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::MessageManager::callAsync ([weak = self, flag]
        {
            if (auto* state = weak.get())
                state->hold_dirty_after_load (flag);
        });
        return;
    }
    hold_dirty_after_load (flag);
}

void TheState::hold_dirty_after_load (bool flag)
{
    juce::MessageManager::callAsync ([weak = self, flag]
    {
        if (auto* state = weak.get())
        {
            const LockWithCounter::ScopedLock lock (*state->model_lock);
            state->set_dirty (flag);
            state->log (juce::String ("_any_property_not_updated 2: ") + to_string (flag));
        }
    });

    ++dirty_hold_count;

    later.call_after (post_load_hold_ms, [this, flag]
    {
        const LockWithCounter::ScopedLock lock (*model_lock);
        --dirty_hold_count;
        set_dirty (flag);
        log ("dirty flag counter after delay reached " + juce::String (dirty_hold_count));
    });
}

//==============================================================================
bool TheState::set_plugin_state_from_file (const juce::File& file, bool remember, const juce::StringArray& keep_param_ids)
{
    // Only a regular file: opening a pipe named like a preset would wait.
    juce::MemoryBlock data;
    if (! read_regular_file (file, static_cast<juce::int64> (max_state_bytes), data) || data.getSize() == 0)
        return false;

    // The lock is taken by the thread that loads, never held while waiting for it.
    if (hands_over_loads())
    {
        bool loaded = false;
        return run_load_on_message_thread ([&] { loaded = load_file_data (data, file, remember, keep_param_ids); })
               && loaded;
    }
    return load_file_data (data, file, remember, keep_param_ids);
}

bool TheState::load_file_data (const juce::MemoryBlock& data, const juce::File& file, bool remember,
                               const juce::StringArray& keep_param_ids)
{
    const LockWithCounter::ScopedLock lock (*model_lock);

    // A preset file never brings setup or instance values.
    auto new_state = read_state_stream (data.getData(), data.getSize());
    if (! new_state.isValid() || ! read_state_tree (new_state, false, keep_param_ids))
    {
        if (! new_state.isValid())
            Logging::log_error ("can't load plugin state as the format is incorrect.");
        return false;
    }

    set_patch_filename (file, remember);
    log ("set_plugin_state_from_file finished");
    return true;
}

bool TheState::save_to_file (const juce::File& file, bool remember)
{
    _on_before_save.emit();
    _on_save_to_file.emit();
    for (int i = 0; i < listeners.size(); ++i)
        listeners[i]->before_save();

    const auto path = file.getFullPathName();
    auto folder = file.getParentDirectory();
    if (! folder.isDirectory())
        folder.createDirectory();

    auto report_failure = [&] (const juce::String& reason)
    {
        Logging::log_error ("Can't save current state - failed to open " + path);
        Logging::log_error (reason);
        show_error ("Save failed - no permission to access the file " + path);
        return false;
    };
    // Written beside the file and moved over it whole: a failed write leaves
    // the old file as it was.
    if (path.isEmpty() || file.isDirectory() || (path_exists (file) && ! is_regular_file (file)))
        return report_failure ("Not a regular file");

    {
        const auto previous_name = get_patch_name();
        set_patch_name (file.getFileNameWithoutExtension(), false);

        const LockWithCounter::ScopedLock lock (*model_lock);
        auto copy = copy_root_locked();
        auto copied_parts = copy.getChildWithName (PARTS);
        if (copied_parts.hasProperty (PATCH_FILENAME))
            copied_parts.removeProperty (PATCH_FILENAME, nullptr);

        juce::MemoryOutputStream bytes;
        copy.writeToStream (bytes);
        juce::String error;
        if (! replace_file_with_data (file, bytes.getData(), bytes.getDataSize(), &error))
        {
            // Nothing was saved, so the state keeps the name it had.
            set_patch_name (previous_name, false);
            return report_failure (error);
        }

        const auto text = "Successfully wrote current state as '" + file.getFileName() + "'";
        log (text);
        show_info (text);

        if (remember)
            last_preset_file = file;

        parts.setProperty (PATCH_FILENAME, path, undo_manager);
        log ("saved state");
        set_dirty (false);
    }

    _on_saved_to_file.emit (file);
    return true;
}

//==============================================================================
void TheState::set_setup_access (const juce::String& type_name, std::function<juce::ValueTree()> getter,
                                 std::function<void (bool)> set_modified,
                                 std::function<void (const juce::ValueTree&)> apply_loaded)
{
    setup_access = { type_name, std::move (getter), std::move (set_modified), std::move (apply_loaded) };
}

void TheState::set_instance_values_access (const juce::String& type_name, std::function<juce::ValueTree()> getter,
                                           std::function<void (bool)> set_modified,
                                           std::function<void (const juce::ValueTree&)> apply_loaded)
{
    instance_values_access = { type_name, std::move (getter), std::move (set_modified), std::move (apply_loaded) };
}

namespace {

TheState::TreeAccess access_of (const std::shared_ptr<Setup>& setup)
{
    jassert (setup != nullptr);
    std::weak_ptr<Setup> weak = setup;
    return { setup->get_tree().getType().toString(),
             [weak] { auto s = weak.lock(); return s != nullptr ? s->get_tree() : juce::ValueTree(); },
             [weak] (bool flag) { if (auto s = weak.lock()) s->set_modified (flag); },
             [weak] (const juce::ValueTree& loaded) { if (auto s = weak.lock()) s->apply_loaded_tree (loaded); } };
}

} // namespace

void TheState::set_setup_access (const std::shared_ptr<Setup>& setup)
{
    setup_access = access_of (setup);
}

void TheState::set_instance_values_access (const std::shared_ptr<Setup>& setup)
{
    instance_values_access = access_of (setup);
}

} // namespace vlmk
