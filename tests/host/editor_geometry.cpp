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

#include "plugin/the_processor.h"
#include "ui/framework/basic_widgets.h"
#include "ui/framework/named_colours.h"
#include "ui/framework/ui_kit.h"
#include "ui/panels/file_exists_dialog.h"
#include "ui/panels/save_preset_dialog.h"
#include "ui/the_ui.h"
#include "ui/widgets/strip_widget.h"
#include "ui/widgets/tabbed_layout.h"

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

} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce_init;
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
