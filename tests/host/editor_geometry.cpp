// Prints where the editor places the widgets the Standalone screenshot
// script clicks, as fractions of the editor's size (the layout scales with
// the editor), and the colours it checks:
//
//     size W H
//     widget ID X Y W H          (fractions of the editor's width and height)
//
// An id "SavePresetDialog/ID" or "FileExistsDialog/ID" names a widget of
// that dialog, which covers the whole editor when it shows; "STRIP#N" the
// N-th item of a strip; "mod_strip#N/ID" a widget of the page that source
// item N shows in the modulation tab (not printed when the page has none).
// A widget that is a text label also prints its text, and when the text
// does not fit the label at the label's font (it is painted shortened):
//     text ID TEXT
//     elided ID
// Colours are those of the mode the settings ask for (high contrast or not):
//     colour NAME AARRGGBB
//
//     tolvar_editor_geometry ID... -- COLOUR...
//
// With --check the tool opens the editor of a fresh instance (in a scratch
// data root) at each scale given and looks at every text it draws (see
// drawn_texts.h): on each section tab and modulation page, with each block
// type in its strip, on both preset dialogs, in the message bar, and in
// every drop zone while a preset and a WAV file hover over it. It prints
// one line per text that is not drawn whole and readable, and fails when
// there is one (77, a skip, where there is no display):
//
//     tolvar_editor_geometry --check 0.75 1.0 1.5

#include "drawn_texts.h"

#include "blocks/block_chain.h"
#include "blocks/block_chain_def.h"
#include "blocks/block_strip_state.h"
#include "blocks/voice_block.h"
#include "core/ids.h"
#include "core/user_folders.h"
#include "core/user_message.h"
#include "engine/the_synth.h"
#include "model/factory_presets.h"
#include "model/the_model.h"
#include "modulation/mod_strip_state.h"
#include "platform/data_roots.h"
#include "plugin/the_processor.h"
#include "ui/framework/basic_widgets.h"
#include "ui/framework/file_drop_layout.h"
#include "ui/framework/named_colours.h"
#include "ui/framework/ui_kit.h"
#include "ui/panels/file_exists_dialog.h"
#include "ui/panels/mod_sys_uix.h"
#include "ui/panels/patch_bar_uix.h"
#include "ui/panels/save_preset_dialog.h"
#include "ui/the_ui.h"
#include "ui/widgets/block_widget.h"
#include "ui/widgets/strip_widget.h"
#include "ui/widgets/tabbed_layout.h"
#include "ui/widgets/text_widgets.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <memory>

namespace {

// Switches every tabbed layout above the component to the page that holds
// it, so that it is laid out in place (a page that does not show has no
// parent and goes on at the layout that holds it).
void bring_to_front (juce::Component& component)
{
    auto* page = &component;
    for (;;)
    {
        auto* up = page->getParentComponent();
        if (up == nullptr)
            if (auto* part = dynamic_cast<vlmk::Layoutable*> (page); part != nullptr && part->tab_owner != nullptr)
                up = part->tab_owner->get_component();
        if (up == nullptr)
            return;
        if (auto* tabs = dynamic_cast<vlmk::TabbedLayout*> (up))
            tabs->show_tab (page->getName());
        page = up;
    }
}

// Whether the label paints its text shortened: the glyphs it fits into its
// area are not the text's own characters.
bool is_elided (const vlmk::TextLabel& label)
{
    const auto text = label.getText();
    const float height = label.text_h * static_cast<float> (label.getHeight());
    const auto font = label.font.withHeight (juce::jlimit (2.0f, 10000.0f, height));
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, text, 0.0f, 0.0f, static_cast<float> (label.getWidth()),
                          static_cast<float> (label.getHeight()), label.getJustificationType(), 2, 0.0f);
    juce::String shown;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        if (! glyphs.getGlyph (i).isWhitespace())
            shown += juce::String::charToString (glyphs.getGlyph (i).getCharacter());
    return shown != text.removeCharacters (" \t\r\n");
}

// The widget of that id in a kit the layout reader built for the page.
juce::Component* find_in_page (vlmk::TheUi& ui, juce::Component& page, const juce::String& id)
{
    for (auto* kit : ui.layout_reader->get_kits())
        if (auto* widget = kit->find (id); widget != nullptr && page.isParentOf (widget))
            return widget;
    return nullptr;
}

// The widget of the page that the source item shows, with that page brought
// to the front of the modulation tab so that it is laid out.
juce::Component* find_page_widget (vlmk::TheUi& ui, juce::Component* item, const juce::String& id)
{
    auto* tabs = dynamic_cast<vlmk::TabbedLayout*> (ui.main_kit->find ("mod_tab"));
    if (item == nullptr || tabs == nullptr)
        return nullptr;
    const int index = tabs->find_tab (item->getComponentID());
    if (index < 0)
        return nullptr;
    if (auto* main_tabs = dynamic_cast<vlmk::TabbedLayout*> (ui.main_kit->find ("main_tabs")))
        main_tabs->show_tab ("mod_tab");
    tabs->show_tab (item->getComponentID());
    auto* page = tabs->getTabContentComponent (index);
    return page != nullptr ? find_in_page (ui, *page, id) : nullptr;
}

//==============================================================================
// --check

void settle()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

// Finds the problems of one picture of the editor and prints each new one
// with the view's name, counting them.
struct Checker
{
    explicit Checker (float scale_) : scale (scale_) {}

    float scale;
    int problems = 0;
    juce::StringArray seen;

    void check (const juce::String& view, juce::Component& root, const juce::Component* focus = nullptr)
    {
        vlmk::test::TextCheckLimits limits;
        limits.min_font_height = 9.0f * scale;
        limits.min_grey_contrast = 3.0;
        for (const auto& line : vlmk::test::find_text_problems (root, focus, limits))
        {
            // Each fault once per scale, with the first view that shows it.
            if (seen.contains (line))
                continue;
            seen.add (line);
            std::printf ("%.2f %s: %s\n", static_cast<double> (scale), view.toRawUTF8(), line.toRawUTF8());
            ++problems;
        }
    }
};

vlmk::TabbedLayout* tabs_of (vlmk::TheUi& ui, const char* id)
{
    return dynamic_cast<vlmk::TabbedLayout*> (ui.main_kit->find (id));
}

void check_tabs (vlmk::TheUi& ui, Checker& checker)
{
    auto* main_tabs = tabs_of (ui, "main_tabs");
    auto* mod_tab = tabs_of (ui, "mod_tab");
    if (main_tabs == nullptr || mod_tab == nullptr)
    {
        std::printf ("no section tabs\n");
        ++checker.problems;
        return;
    }
    for (const auto& tab : main_tabs->get_tab_names())
    {
        main_tabs->show_tab (tab);
        settle();
        if (tab != "mod_tab")
        {
            checker.check (tab, ui);
            continue;
        }
        for (const auto& page : mod_tab->get_tab_names())
        {
            mod_tab->show_tab (page);
            settle();
            checker.check ("mod_tab/" + page, ui);
        }
        mod_tab->show_tab ("NOSRC");
    }
}

// The message bar: a long tooltip alone, a message alone, and both at once
// (the message then has the row to itself).
void check_message_bar (vlmk::TheUi& ui, Checker& checker)
{
    auto* tips = dynamic_cast<vlmk::ToolTipWidget*> (ui.main_kit->find ("tooltips"));
    auto* bar = dynamic_cast<vlmk::UserMessageWidget*> (ui.main_kit->find ("user_message"));
    if (tips == nullptr || bar == nullptr)
        return;
    juce::String longest;
    for (auto* kit : ui.layout_reader->get_kits())
        for (const auto& id : kit->get_ids())
            if (auto* part = vlmk::as_layoutable (kit->find (id)))
                if (part->get_tooltip().length() > longest.length())
                    longest = part->get_tooltip();
    const vlmk::UserMessage::Msg message { "Performed UNDO: Restored section FIL with WARM LOWPASS SWEEP FOR PADS" };
    tips->set_text (longest);
    checker.check ("tooltip", ui, ui.main_kit->find ("bottom_row"));
    tips->set_text ({});
    bar->show_message (message);
    checker.check ("message", ui, ui.main_kit->find ("bottom_row"));
    tips->set_text (longest);
    checker.check ("tooltip and message", ui, ui.main_kit->find ("bottom_row"));
    tips->set_text ({});
    bar->show_message ({});
}

void collect_drop_zones (juce::Component& root, juce::Array<juce::Component*>& zones)
{
    for (auto* child : root.getChildren())
    {
        if (dynamic_cast<juce::FileDragAndDropTarget*> (child) != nullptr)
            zones.add (child);
        collect_drop_zones (*child, zones);
    }
}

// Every drop zone that takes the file, while the file hovers over its left
// part (a two-part zone lights that half).
void check_drops (vlmk::TheUi& ui, juce::Component& root, const juce::String& view, const juce::StringArray& files,
                  Checker& checker)
{
    juce::Array<juce::Component*> zones;
    collect_drop_zones (root, zones);
    for (auto* zone : zones)
    {
        auto* target = dynamic_cast<juce::FileDragAndDropTarget*> (zone);
        if (! zone->isShowing() && ! zone->isVisible())
            continue;
        if (auto* two = dynamic_cast<vlmk::File2DropLayout*> (zone))
            two->mouse_position = [two] { return juce::Point<int> (two->getWidth() / 4, two->getHeight() / 2); };
        if (! target->isInterestedInFileDrag (files))
            continue;
        target->fileDragEnter (files, zone->getWidth() / 4, zone->getHeight() / 2);
        checker.check (view + " " + files[0].fromLastOccurrenceOf (".", true, false) + " over " + zone->getName(), ui, zone);
        target->fileDragExit (files);
    }
}

struct StripOf
{
    const char* tab;
    std::shared_ptr<vlmk::BlockStripState> state;
    std::shared_ptr<vlmk::BlockChain> chain;
    juce::String page;   // the source whose page shows the strip
};

// Each block type alone in the first strip that offers it, on its tab or page.
void check_blocks (vlmk::TheUi& ui, vlmk::TheModel& model, const juce::StringArray& drops, Checker& checker)
{
    const auto sources = model.get_mod_strip()->get_tree();
    const auto exp = sources.getChildWithName ("EXP");
    const auto cfo = sources.getChildWithName ("CFO");
    const int lfo = cfo.isValid() ? (int) cfo[vlmk::MOD_SRC_INDEX] : 0;
    std::vector<StripOf> strips {
        { "midi_tab", model.midi_strip, model.midi_chain, {} },
        { "osc1_tab", model.osc1_strip, model.synth->first_voice_osc_chain(), {} },
        { "fil_tab", model.fil_strip, model.synth->first_voice_fil_chain(), {} },
        { "fx1_tab", model.fx1_strip, model.fx1_chain, {} },
        { "mod_tab", model.exp1_strip, model.exp1_chain, exp.isValid() ? vlmk::get_object_id (exp) : juce::String() },
    };
    if (lfo >= 1 && lfo <= model.cfo_strips.size())
        strips.push_back ({ "mod_tab", model.cfo_strips[lfo - 1], model.cfo_chains[lfo - 1], vlmk::get_object_id (cfo) });
    auto* main_tabs = tabs_of (ui, "main_tabs");
    auto* mod_tab = tabs_of (ui, "mod_tab");
    auto* mod_sys = ui.uix_set->find_mod_sys_uix();

    for (const auto& type : vlmk::block_types())
    {
        const StripOf* home = nullptr;
        for (const auto& strip : strips)
            if (home == nullptr && strip.chain != nullptr && ! strip.chain->blocks_of_type (type.type_id).isEmpty())
                home = &strip;
        if (home == nullptr)
            continue;
        const auto before = home->state->get_tree().createCopy();
        home->state->remove_all_modules();
        const auto block = home->chain->blocks_of_type (type.type_id).getFirst();
        home->state->add_module (vlmk::BlockKey::from_tree (block->make_tree()));
        settle();
        main_tabs->show_tab (home->tab);
        juce::Component* page = nullptr;
        if (home->page.isNotEmpty() && mod_sys != nullptr)
            if ((page = mod_sys->find_page (home->page)) != nullptr)
                for (int i = 0; i < mod_tab->getNumTabs(); ++i)
                    if (mod_tab->getTabContentComponent (i) == page)
                        mod_tab->show_tab (mod_tab->get_tab_names()[i]);
        settle();
        juce::Component* widget = nullptr;
        std::function<void (juce::Component&)> find = [&] (juce::Component& c)
        {
            for (auto* child : c.getChildren())
            {
                if (auto* w = dynamic_cast<vlmk::BlockWidget*> (child); w != nullptr && w->block.lock() == block)
                    widget = w;
                find (*child);
            }
        };
        find (ui);
        if (widget == nullptr)
        {
            std::printf ("%.2f no widget for the block type %s\n", static_cast<double> (checker.scale), type.type_id.toRawUTF8());
            ++checker.problems;
            continue;
        }
        checker.check (type.type_id, ui, widget);
        check_drops (ui, *widget, type.type_id, drops, checker);
        home->state->remove_all_modules();
        for (const auto& module : before)
            home->state->add_module (vlmk::BlockKey::from_tree (module));
        settle();
    }
    mod_tab->show_tab ("NOSRC");
}

void check_dialogs (vlmk::TheUi& ui, Checker& checker)
{
    auto* save = ui.uix_set->find_first<vlmk::SaveUix>();
    if (save == nullptr)
        return;
    save->show_save_preset_dialog ({}, [] (const juce::File&) {});
    settle();
    if (ui.save_preset_dialog != nullptr)
        checker.check ("SavePresetDialog", *ui.save_preset_dialog);
    ui.save_preset_dialog.reset();
    save->show_file_exists_dialog (vlmk::get_user_presets_folder().getChildFile ("PAD.tolvar").getFullPathName(),
                                   [] (const juce::File&) {});
    settle();
    if (ui.file_exists_dialog != nullptr)
    {
        checker.check ("FileExistsDialog", *ui.file_exists_dialog);
        ui.file_exists_dialog->setVisible (false);
    }
}

juce::File write_test_wav (const juce::File& folder)
{
    const auto file = folder.getChildFile ("DROP.wav");
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
    if (writer != nullptr)
    {
        juce::AudioBuffer<float> silence (1, 4800);
        silence.clear();
        writer->writeFromAudioSampleBuffer (silence, 0, silence.getNumSamples());
    }
    return file;
}

int run_checks (const juce::StringArray& scales)
{
    juce::TemporaryFile scratch;
    const auto root = scratch.getFile();
    root.createDirectory();
    vlmk::DataRoots::set_override (root, root, root);
    int problems = 0;
    {
        {
            vlmk::TheProcessor writer;
            vlmk::write_factory_presets (*writer.get_model_root(), vlmk::get_factory_folder());
        }
        const auto preset = vlmk::get_factory_main_preset_file();
        const juce::StringArray drops[] = { { preset.getFullPathName() }, { write_test_wav (root).getFullPathName() } };

        vlmk::TheProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        auto* ui = dynamic_cast<vlmk::TheUi*> (editor.get());
        auto model = processor.get_model_root();
        if (ui == nullptr || model == nullptr)
            problems = 1;
        for (const auto& text : scales)
        {
            if (ui == nullptr || model == nullptr)
                break;
            const float scale = text.getFloatValue();
            const int side = juce::roundToInt (800.0f * scale);
            editor->setSize (side, side);
            settle();
            Checker checker (scale);
            // The iris mode shows for samples of the second kind only.
            if (auto* mode = ui->main_kit->find ("osc1_i2_mode"))
                mode->setVisible (true);
            check_tabs (*ui, checker);
            check_message_bar (*ui, checker);
            for (const auto& files : drops)
                check_drops (*ui, *ui, "main", files, checker);
            check_blocks (*ui, *model, drops[1], checker);
            check_dialogs (*ui, checker);
            std::printf ("%.2f: %d problems (editor %dx%d)\n", static_cast<double> (scale), checker.problems,
                         editor->getWidth(), editor->getHeight());
            problems += checker.problems;
        }
        editor.reset();
    }
    vlmk::DataRoots::clear_override();
    root.deleteRecursively();
    return problems == 0 ? 0 : 1;
}

} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce_init;
    if (argc > 1 && juce::String (argv[1]) == "--check")
    {
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            std::printf ("skipped: the editor's texts are checked on a display only\n");
            return 77;
        }
        juce::StringArray scales;
        for (int i = 2; i < argc; ++i)
            scales.add (argv[i]);
        return run_checks (scales);
    }
    int status = 0;
    {
        vlmk::TheProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        auto* ui = dynamic_cast<vlmk::TheUi*> (editor.get());
        if (ui == nullptr)
            return 1;
        const auto width = static_cast<double> (editor->getWidth());
        const auto height = static_cast<double> (editor->getHeight());
        std::printf ("size %d %d\n", editor->getWidth(), editor->getHeight());
        bool colours = false;
        std::unique_ptr<vlmk::SavePresetDialog> save_dialog;
        std::unique_ptr<vlmk::FileExistsDialog> exists_dialog;
        for (int i = 1; i < argc; ++i)
        {
            const juce::String arg (argv[i]);
            if (arg == "--")
            {
                colours = true;
                continue;
            }
            if (colours)
            {
                std::printf ("colour %s %08X\n", argv[i],
                             static_cast<unsigned> (vlmk::get_named_colour_for_mode (arg).getARGB()));
                continue;
            }
            juce::Component* component = nullptr;
            juce::Component* root = editor.get();
            if (arg.startsWith ("SavePresetDialog/") || arg.startsWith ("FileExistsDialog/"))
            {
                const bool save = arg.startsWith ("Save");
                if (save && save_dialog == nullptr)
                    save_dialog = std::make_unique<vlmk::SavePresetDialog> (ui);
                if (! save && exists_dialog == nullptr)
                    exists_dialog = std::make_unique<vlmk::FileExistsDialog> (ui);
                root = save ? static_cast<juce::Component*> (save_dialog.get()) : exists_dialog.get();
                root->setBounds (editor->getLocalBounds());
                auto& kit = save ? save_dialog->kit : exists_dialog->kit;
                component = kit.find (arg.fromFirstOccurrenceOf ("/", false, false));
            }
            else if (arg.containsChar ('#'))
            {
                auto* strip = dynamic_cast<vlmk::StripWidget*> (ui->main_kit->find (arg.upToFirstOccurrenceOf ("#", false, false)));
                const int index = arg.fromFirstOccurrenceOf ("#", false, false).getIntValue();
                if (strip != nullptr && index >= 0 && index < strip->get_item_count())
                    component = strip->get_item (index).get();
                if (arg.containsChar ('/'))
                    component = find_page_widget (*ui, component, arg.fromFirstOccurrenceOf ("/", false, false));
            }
            else
            {
                component = ui->main_kit->find (arg);
                if (component != nullptr)
                    bring_to_front (*component);
            }
            // Strip items past the last are simply not printed.
            if (component == nullptr && arg.containsChar ('#'))
                continue;
            if (component == nullptr || component->getWidth() <= 0)
            {
                std::fprintf (stderr, "no placed widget %s\n", argv[i]);
                status = 1;
                continue;
            }
            const auto area = root->getLocalArea (component, component->getLocalBounds());
            std::printf ("widget %s %.6f %.6f %.6f %.6f\n", argv[i], area.getX() / width, area.getY() / height,
                         area.getWidth() / width, area.getHeight() / height);
            if (auto* label = dynamic_cast<juce::Label*> (component))
                std::printf ("text %s %s\n", argv[i], label->getText().toRawUTF8());
            if (auto* label = dynamic_cast<vlmk::TextLabel*> (component); label != nullptr && is_elided (*label))
                std::printf ("elided %s\n", argv[i]);
        }
    }
    return status;
}
