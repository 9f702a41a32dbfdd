/*
 * Keeps named settings as properties of one value tree and tells listeners when they change. A
 * write through set_value goes to the tree, whose property signal is passed on as
 * _on_value_changed; the typed SetupVal members and TheSetup listen there. Loading takes another
 * path: the file is read under limits, then each known key passes a rule that returns the value to
 * store or a void var to refuse it. TheSetup must be constructed before a load, because its
 * members create the keys and its constructor installs their rules.
 */
#include "state/setup.h"

#include "core/file_utils.h"
#include "core/printable_text.h"

namespace vlmk {

//==============================================================================
namespace {

// Limits of a setup file: one node with a few dozen keys and three curves.
BoundedTreeLimits setup_file_limits()
{
    BoundedTreeLimits limits;
    limits.max_depth = 4;
    limits.max_nodes = 64;
    limits.max_properties = 256;
    limits.max_var_depth = 2;
    // A full curve has 2 * 1024 + 2 = 2050 elements, so three of them (6150) fit.
    limits.max_array_elements = 8192;
    return limits;
}

bool is_number (const juce::var& v)
{
    // The stored type decides, not whether juce::var could convert it: the text "440" and a bool
    // are both refused.
    return v.isInt() || v.isInt64() || v.isDouble();
}

juce::var clamped_number (const juce::var& v, double low, double high)
{
    const auto number = is_number (v) ? checked_number (v) : std::nullopt;
    if (! number)
        return {};
    // Out of range is not refused but pulled to the nearer end: 500 in 410..469 gives 469.
    return juce::jlimit (low, high, *number);
}

juce::var clamped_int (const juce::var& v, int low, int high)
{
    const auto number = is_number (v) ? checked_number (v) : std::nullopt;
    if (! number)
        return {};
    return checked_int (*number, low, low, high);
}

// Printable text of at most max_length characters.
juce::var clean_text (const juce::var& v, int max_length)
{
    if (! v.isString())
        return {};
    return filter_control_chars (v.toString(), ControlChars::drop, max_length);
}

// A response curve: "LINEAR_CURVE_ID", n, then n points (x, y) in 0..1.
juce::var clean_curve (const juce::var& v)
{
    constexpr int max_points = 1024;
    const auto* elements = v.getArray();
    // The size test comes first, so elements 0 and 1 exist when they are read. Six is the length
    // of the shortest curve, with two points.
    if (elements == nullptr || elements->size() < 6 || ! elements->getReference (0).isString()
        || elements->getReference (0).toString() != "LINEAR_CURVE_ID" || ! is_number (elements->getReference (1)))
        return {};

    const auto stated = checked_number (elements->getReference (1)).value_or (0.0);
    const int n = checked_int (stated, 0, 0, max_points);
    // Comparing n with the stated count refuses fractions and counts beyond max_points: 2.5 or
    // 2000 cannot equal a whole n within 0..1024. The length must then match exactly, for example
    // 8 elements for n = 3.
    if (n < 2 || n != stated || elements->size() != 2 * n + 2)
        return {};

    juce::Array<juce::var> curve;
    // The count is stored as an int even when the file held 2.0.
    curve.add ("LINEAR_CURVE_ID", n);
    for (int i = 2; i < elements->size(); ++i)
    {
        const auto coordinate = clamped_number (elements->getReference (i), 0.0, 1.0);
        // One coordinate that is no number refuses the whole curve, while 1.2 is merely clamped to
        // 1.0.
        if (coordinate.isVoid())
            return {};
        curve.add (coordinate);
    }
    return curve;
}

} // namespace

//==============================================================================
Setup::Setup (const juce::String& type_name)
    : tree (juce::Identifier (type_name)), signals (tree)
{
    signals._on_property_changed.connect (this, [this] (juce::ValueTree& node, const juce::Identifier& key)
    {
        // Only the setup's own node counts, since the value below is looked up in the root.
        if (node == tree)
            _on_value_changed.emit (key.toString(), tree.getProperty (key));
    });
}

Setup::~Setup()
{
    disconnect_all();
}

juce::var Setup::get_value (const juce::String& key, const juce::var& default_value) const
{
    return tree.getProperty (juce::Identifier (key), default_value);
}

void Setup::set_value (const juce::String& key, const juce::var& v)
{
    // For a missing key get_value hands back v itself, so the comparison holds and nothing is
    // written.
    if (get_value (key, v) == v)
        return;

    // Listeners of _on_value_changed run inside this call, before the modified flag is set.
    tree.setProperty (juce::Identifier (key), v, nullptr);
    set_modified (true);
}

void Setup::init_value (const juce::String& key, const juce::var& v)
{
    tree.setProperty (juce::Identifier (key), v, nullptr);
}

void Setup::set_modified (bool flag)
{
    if (flag == modified)
        return;
    // Stored before the signal goes out, so a listener that asks is_modified() gets the new state.
    modified = flag;
    _on_modified_changed.emit (flag);
}

juce::String Setup::save_to_file (const juce::File& file, bool clear_modified, bool* succeeded)
{
    if (succeeded != nullptr)
        *succeeded = false;

    auto folder = file.getParentDirectory();
    if (! folder.isDirectory())
        folder.createDirectory();

    // The folder is tested again instead of relying on the result of createDirectory; an empty
    // path is refused too.
    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        return "Cant save the setup as the folder " + folder.getFullPathName() + " cant be created.";

    // Written beside the file and moved over it whole: a failed write leaves
    // the old file as it was.
    juce::MemoryOutputStream bytes;
    tree.writeToStream (bytes);
    if (! replace_file_with_data (file, bytes.getData(), bytes.getDataSize()))
        return "Save failed - no permission to access the file " + file.getFullPathName();

    if (succeeded != nullptr)
        *succeeded = true;
    if (clear_modified && modified)
        set_modified (false);

    return "Saved setup as " + file.getFullPathName();
}

juce::String Setup::load_from_file (const juce::File& file, bool* succeeded)
{
    if (succeeded != nullptr)
        *succeeded = false;

    const auto path = file.getFullPathName();
    if (path.isEmpty() || ! path_exists (file) || file.isDirectory())
        return "Cant load setup - the file " + path + " does not exist.";

    // Only a regular file is opened: a pipe named like a setup would wait.
    if (! is_regular_file (file))
        return "Cant load setup - no permission to access the file " + path;

    if (file.getSize() > max_file_bytes)
        return "Cant load setup - the file " + path + " is too large.";

    juce::MemoryBlock data;
    // The file may have grown since the size check, so the read has its own limit and the size is
    // asked again to pick the message.
    if (! read_regular_file (file, max_file_bytes, data))
        return file.getSize() > max_file_bytes ? "Cant load setup - the file " + path + " is too large."
                                               : "Cant load setup - no permission to access the file " + path;

    const auto loaded = read_bounded_value_tree (data.getData(), data.getSize(), setup_file_limits());
    if (! loaded.isValid() || loaded.getType() != tree.getType())
        return "Cant load setup - the file " + path + " holds no valid setup.";

    apply_loaded_tree (loaded);

    // Has to come after the tree is applied: a changed curve can set the flag through TheSetup's
    // handler.
    if (modified)
        set_modified (false);

    if (succeeded != nullptr)
        *succeeded = true;
    return "Loaded setup from " + path;
}

void Setup::set_key_rule (const juce::String& key, KeyRule rule)
{
    key_rules[key] = std::move (rule);
}

juce::var Setup::pass_key_rule (const juce::String& key, const juce::var& loaded) const
{
    const auto rule = key_rules.find (key);
    if (rule != key_rules.end())
        return rule->second (loaded);

    const auto current = get_value (key, {});
    if (current.isString())
        return clean_text (loaded, 1024);
    if (current.isBool())
        return loaded.isBool() ? loaded : juce::var();
    if (is_number (current))
        return is_number (loaded) && checked_number (loaded) ? loaded : juce::var();
    // Arrays and keys without a stored value end here, so a curve can be loaded only through a
    // rule of its own.
    return {};
}

int Setup::apply_loaded_tree (const juce::ValueTree& loaded)
{
    int taken = 0;
    for (int i = 0; i < loaded.getNumProperties(); ++i)
    {
        const auto key = loaded.getPropertyName (i);
        if (! tree.hasProperty (key))
            continue;

        const auto v = pass_key_rule (key.toString(), loaded.getProperty (key));
        if (v.isVoid())
            continue;

        // Each write signals at once, so listeners may see a setup that is only partly loaded. The
        // modified flag is left to the caller.
        tree.setProperty (key, v, nullptr);
        // Counts accepted values, including those equal to what was stored.
        ++taken;
    }
    return taken;
}

//==============================================================================
juce::var TheSetup::default_curve_var()
{
    return juce::Array<juce::var> { "LINEAR_CURVE_ID", 2, 0.0, 0.0, 1.0, 1.0 };
}

// The setup member is declared first and so is ready when the values below are built. Each of them
// writes its default into the tree, replacing what a Setup passed in already held under that key.
TheSetup::TheSetup (std::shared_ptr<Setup> setup_)
    : setup (std::move (setup_)),
      SetupName (setup, "SetupName", "DEFAULT"),
      MasterTune (setup, "MasterTune", 440.0),
      PBRange (setup, "PBRange", 2.0),
      GlideRange (setup, "GlideRange", 2.0),
      CpuMode (setup, "CpuMode", 0.0),
      E1Mode (setup, "E1Mode", 1),
      E2Mode (setup, "E2Mode", 6),
      E3Mode (setup, "E3Mode", 0),
      E1CC (setup, "E1CC", 1),
      E2CC (setup, "E2CC", 1),
      E3CC (setup, "E3CC", 1),
      E1Curve (setup, "E1Curve", default_curve_var()),
      E2Curve (setup, "E2Curve", default_curve_var()),
      E3Curve (setup, "E3Curve", default_curve_var()),
      Microtuning (setup, "Microtuning", 2)
{
    install_key_rules();

    setup->_on_modified_changed.connect (this, [this] (bool flag)
    {
        if (_on_modified_changed.emit (flag))
            return;
        _on_changed.emit();
    });

    // Connected after the defaults were written, so those raise no _on_changed. Setting MasterTune
    // to 442 on an unmodified setup sends _on_changed from here, then again when the modified flag
    // flips, unless an emit returns true.
    setup->_on_value_changed.connect (this, [this] (juce::String key, juce::var)
    {
        if (_on_changed.emit())
            return;
        // Marks the setup modified even when a curve was written by init_value or directly into
        // the tree, which set no flag themselves.
        if (key.endsWith ("Curve"))
            setup->set_modified (true);
    });
}

// These rules act on loaded values only; set_value stores what it is given without clamping.
void TheSetup::install_key_rules()
{
    // Ranges of what the setup panel offers.
    auto number_in = [] (double low, double high)
    {
        // The limits are captured by value because the rule outlives this call.
        return [low, high] (const juce::var& v) { return clamped_number (v, low, high); };
    };
    auto int_in = [] (int low, int high)
    {
        return [low, high] (const juce::var& v) { return clamped_int (v, low, high); };
    };

    setup->set_key_rule ("SetupName", [] (const juce::var& v) { return clean_text (v, 256); });
    setup->set_key_rule ("MasterTune", number_in (410.0, 469.0));
    setup->set_key_rule ("PBRange", number_in (0.0, 48.0));
    setup->set_key_rule ("GlideRange", number_in (0.0, 60.0));
    setup->set_key_rule ("CpuMode", number_in (0.0, 3.0));
    for (const auto* key : { "E1Mode", "E2Mode", "E3Mode" })
        setup->set_key_rule (key, int_in (0, 7));
    for (const auto* key : { "E1CC", "E2CC", "E3CC" })
        setup->set_key_rule (key, int_in (0, 127));
    for (const auto* key : { "E1Curve", "E2Curve", "E3Curve" })
        setup->set_key_rule (key, clean_curve);
    setup->set_key_rule ("Microtuning", int_in (0, 127));
}

} // namespace vlmk
