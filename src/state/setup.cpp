#include "state/setup.h"

#include <cmath>
#include <cstring>

namespace vlmk {

//==============================================================================
namespace {

// The value markers of juce::var::writeToStream.
enum VarMarker : juce::uint8
{
    marker_int = 1,
    marker_bool_true = 2,
    marker_bool_false = 3,
    marker_double = 4,
    marker_string = 5,
    marker_int64 = 6,
    marker_array = 7,
    marker_binary = 8,
    marker_undefined = 9
};

class BoundedTreeReader
{
public:
    BoundedTreeReader (const void* data, size_t size, const BoundedTreeLimits& l)
        : next (static_cast<const juce::uint8*> (data)), end (next + size), limits (l) {}

    juce::ValueTree read_root()
    {
        auto tree = read_tree (1);
        return failed ? juce::ValueTree() : tree;
    }

private:
    size_t left() const noexcept { return static_cast<size_t> (end - next); }

    bool fail()
    {
        failed = true;
        return false;
    }

    bool read_byte (juce::uint8& byte)
    {
        if (failed || left() < 1)
            return fail();
        byte = *next++;
        return true;
    }

    bool read_bytes (void* destination, size_t count)
    {
        if (failed || left() < count)
            return fail();
        std::memcpy (destination, next, count);
        next += count;
        return true;
    }

    bool read_compressed_int (int& result)
    {
        juce::uint8 size_byte = 0;
        if (! read_byte (size_byte))
            return false;

        const int count = size_byte & 0x7f;
        if (count > 4)
            return fail();

        juce::uint8 bytes[4] = {};
        if (! read_bytes (bytes, static_cast<size_t> (count)))
            return false;

        const auto magnitude = juce::ByteOrder::littleEndianInt (bytes);
        if (magnitude > static_cast<juce::uint32> (std::numeric_limits<int>::max()))
            return fail();

        result = (size_byte & 0x80) != 0 ? -static_cast<int> (magnitude) : static_cast<int> (magnitude);
        return true;
    }

    // A zero-terminated UTF-8 text within the next max_bytes bytes.
    bool read_text (juce::String& result, size_t max_bytes)
    {
        if (failed)
            return false;
        const auto window = juce::jmin (max_bytes, left());
        const auto* terminator = static_cast<const juce::uint8*> (std::memchr (next, 0, window));
        if (terminator == nullptr)
            return fail();

        const auto length = static_cast<int> (terminator - next);
        const auto* text = reinterpret_cast<const char*> (next);
        if (! juce::CharPointer_UTF8::isValidString (text, length))
            return fail();

        result = juce::String::fromUTF8 (text, length);
        next = terminator + 1;
        return true;
    }

    // A count of items that each take at least min_item_bytes.
    bool check_count (int count, size_t min_item_bytes, int limit)
    {
        if (count < 0 || count > limit || static_cast<size_t> (count) * min_item_bytes > left())
            return fail();
        return true;
    }

    bool read_var (juce::var& result, int depth)
    {
        int num_bytes = 0;
        if (! read_compressed_int (num_bytes))
            return false;

        if (num_bytes == 0)
        {
            result = juce::var();
            return true;
        }

        if (num_bytes < 0 || static_cast<size_t> (num_bytes) > left())
            return fail();

        const auto* value_end = next + num_bytes;
        juce::uint8 marker = 0;
        read_byte (marker);
        const auto payload = static_cast<size_t> (num_bytes - 1);

        auto expect_payload = [&] (size_t bytes) { return payload == bytes || fail(); };

        switch (marker)
        {
            case marker_int:
            {
                juce::uint8 bytes[4];
                if (! expect_payload (4) || ! read_bytes (bytes, 4))
                    return false;
                result = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes));
                break;
            }
            case marker_int64:
            {
                juce::uint8 bytes[8];
                if (! expect_payload (8) || ! read_bytes (bytes, 8))
                    return false;
                result = static_cast<juce::int64> (juce::ByteOrder::littleEndianInt64 (bytes));
                break;
            }
            case marker_double:
            {
                juce::uint8 bytes[8];
                if (! expect_payload (8) || ! read_bytes (bytes, 8))
                    return false;
                const auto bits = juce::ByteOrder::littleEndianInt64 (bytes);
                double number = 0.0;
                std::memcpy (&number, &bits, sizeof (number));
                if (! std::isfinite (number))
                    return fail();
                result = number;
                break;
            }
            case marker_bool_true:
            case marker_bool_false:
                if (! expect_payload (0))
                    return false;
                result = (marker == marker_bool_true);
                break;
            case marker_undefined:
                if (! expect_payload (0))
                    return false;
                result = juce::var::undefined();
                break;
            case marker_string:
            {
                juce::String text;
                if (! read_text (text, payload))
                    return false;
                result = text;
                break;
            }
            case marker_binary:
            {
                juce::MemoryBlock block (payload);
                if (! read_bytes (block.getData(), payload))
                    return false;
                result = std::move (block);
                break;
            }
            case marker_array:
            {
                if (depth >= limits.max_var_depth)
                    return fail();

                int count = 0;
                if (! read_compressed_int (count))
                    return false;
                if (! check_count (count, 1, limits.max_array_elements - array_elements))
                    return false;
                array_elements += count;

                juce::Array<juce::var> elements;
                elements.ensureStorageAllocated (count);
                for (int i = 0; i < count; ++i)
                {
                    juce::var element;
                    if (! read_var (element, depth + 1))
                        return false;
                    elements.add (std::move (element));
                }
                result = std::move (elements);
                break;
            }
            default:
                return fail();
        }

        // A value must fill exactly the bytes it announced.
        return next == value_end || fail();
    }

    juce::ValueTree read_tree (int depth)
    {
        if (depth > limits.max_depth || ++nodes > limits.max_nodes)
            return fail(), juce::ValueTree();

        juce::String type;
        if (! read_text (type, left()) || type.isEmpty())
            return fail(), juce::ValueTree();

        juce::ValueTree tree { juce::Identifier (type) };

        int num_properties = 0;
        if (! read_compressed_int (num_properties) || ! check_count (num_properties, 3, limits.max_properties))
            return {};

        for (int i = 0; i < num_properties; ++i)
        {
            juce::String name;
            juce::var v;
            if (! read_text (name, left()) || name.isEmpty())
                return fail(), juce::ValueTree();
            if (! read_var (v, 0))
                return {};
            tree.setProperty (juce::Identifier (name), v, nullptr);
        }

        int num_children = 0;
        if (! read_compressed_int (num_children) || ! check_count (num_children, 4, limits.max_nodes - nodes))
            return {};

        for (int i = 0; i < num_children; ++i)
        {
            auto child = read_tree (depth + 1);
            if (failed)
                return {};
            tree.appendChild (child, nullptr);
        }

        return tree;
    }

    const juce::uint8* next;
    const juce::uint8* const end;
    const BoundedTreeLimits limits;
    bool failed = false;
    int nodes = 0;
    int array_elements = 0;
};

// Limits of a setup file: one node with a few dozen keys and three curves.
BoundedTreeLimits setup_file_limits()
{
    BoundedTreeLimits limits;
    limits.max_depth = 4;
    limits.max_nodes = 64;
    limits.max_properties = 256;
    limits.max_var_depth = 2;
    limits.max_array_elements = 8192;
    return limits;
}

bool is_number (const juce::var& v)
{
    return v.isInt() || v.isInt64() || v.isDouble();
}

juce::var clamped_number (const juce::var& v, double low, double high)
{
    if (! is_number (v) || ! std::isfinite (static_cast<double> (v)))
        return {};
    return juce::jlimit (low, high, static_cast<double> (v));
}

juce::var clamped_int (const juce::var& v, int low, int high)
{
    const auto number = clamped_number (v, low, high);
    return number.isVoid() ? juce::var() : juce::var (static_cast<int> (std::floor (static_cast<double> (number))));
}

// Printable text of at most max_length characters.
juce::var clean_text (const juce::var& v, int max_length)
{
    if (! v.isString())
        return {};
    juce::String result;
    for (auto c : v.toString())
        if (c >= 0x20 && c != 0x7f)
            result << juce::String::charToString (c);
    return result.substring (0, max_length);
}

// A response curve: "LINEAR_CURVE_ID", n, then n points (x, y) in 0..1.
juce::var clean_curve (const juce::var& v)
{
    constexpr int max_points = 1024;
    const auto* elements = v.getArray();
    if (elements == nullptr || elements->size() < 6 || ! elements->getReference (0).isString()
        || elements->getReference (0).toString() != "LINEAR_CURVE_ID" || ! is_number (elements->getReference (1)))
        return {};

    const auto n = static_cast<double> (elements->getReference (1));
    if (! (n >= 2 && n <= max_points) || n != std::floor (n) || elements->size() != 2 * static_cast<int> (n) + 2)
        return {};

    juce::Array<juce::var> curve;
    curve.add ("LINEAR_CURVE_ID", static_cast<int> (n));
    for (int i = 2; i < elements->size(); ++i)
    {
        const auto coordinate = clamped_number (elements->getReference (i), 0.0, 1.0);
        if (coordinate.isVoid())
            return {};
        curve.add (coordinate);
    }
    return curve;
}

} // namespace

juce::ValueTree read_bounded_value_tree (const void* data, size_t size, const BoundedTreeLimits& limits)
{
    if (data == nullptr || size == 0)
        return {};
    return BoundedTreeReader (data, size, limits).read_root();
}

//==============================================================================
Setup::Setup (const juce::String& type_name)
    : tree (juce::Identifier (type_name)), signals (tree)
{
    signals._on_property_changed.connect (this, [this] (juce::ValueTree& node, const juce::Identifier& key)
    {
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
    if (get_value (key, v) == v)
        return;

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
    modified = flag;
    _on_modified_changed.emit (flag);
}

juce::String Setup::save_to_file (const juce::File& file, bool clear_modified)
{
    auto folder = file.getParentDirectory();
    if (! folder.isDirectory())
        folder.createDirectory();

    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        return "Cant save the setup as the folder " + folder.getFullPathName() + " cant be created.";

    {
        juce::FileOutputStream out (file, 16384);
        if (out.failedToOpen())
            return "Save failed - no permission to access the file " + file.getFullPathName();

        out.setPosition (0);
        out.truncate();
        tree.writeToStream (out);
        out.flush();

        if (out.getStatus().failed())
            return "Save failed - could not write the file " + file.getFullPathName();
    }

    if (clear_modified && modified)
        set_modified (false);

    return "Saved setup as " + file.getFullPathName();
}

juce::String Setup::load_from_file (const juce::File& file, bool* succeeded)
{
    if (succeeded != nullptr)
        *succeeded = false;

    const auto path = file.getFullPathName();
    if (path.isEmpty() || ! file.exists() || file.isDirectory())
        return "Cant load setup - the file " + path + " does not exist.";

    if (file.getSize() > max_file_bytes)
        return "Cant load setup - the file " + path + " is too large.";

    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return "Cant load setup - no permission to access the file " + path;

    // The size was checked before opening; a file that grew since is refused.
    const auto size = in.getTotalLength();
    if (size < 0 || size > max_file_bytes)
        return "Cant load setup - the file " + path + " is too large.";

    juce::MemoryBlock data (static_cast<size_t> (size));
    if (size > 0 && in.read (data.getData(), static_cast<int> (size)) != static_cast<int> (size))
        return "Cant load setup - no permission to access the file " + path;
    if (! in.isExhausted())
        return "Cant load setup - the file " + path + " is too large.";

    const auto loaded = read_bounded_value_tree (data.getData(), data.getSize(), setup_file_limits());
    if (! loaded.isValid() || loaded.getType() != tree.getType())
        return "Cant load setup - the file " + path + " holds no valid setup.";

    apply_loaded_tree (loaded);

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
        return is_number (loaded) && std::isfinite (static_cast<double> (loaded)) ? loaded : juce::var();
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

        tree.setProperty (key, v, nullptr);
        ++taken;
    }
    return taken;
}

//==============================================================================
juce::var TheSetup::default_curve_var()
{
    return juce::Array<juce::var> { "LINEAR_CURVE_ID", 2, 0.0, 0.0, 1.0, 1.0 };
}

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

    setup->_on_value_changed.connect (this, [this] (juce::String key, juce::var)
    {
        if (_on_changed.emit())
            return;
        if (key.endsWith ("Curve"))
            setup->set_modified (true);
    });
}

void TheSetup::install_key_rules()
{
    // Ranges of what the setup panel offers.
    auto number_in = [] (double low, double high)
    {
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
