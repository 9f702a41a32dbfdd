// Prints where the editor places the widgets the Standalone screenshot
// script clicks, as fractions of the editor's size (the layout scales with
// the editor), and the colours it checks:
//
//     size W H
//     widget ID X Y W H          (fractions of the editor's width and height)
//     colour NAME AARRGGBB
//
//     tolvar_editor_geometry ID... -- COLOUR...

#include "plugin/the_processor.h"
#include "ui/framework/named_colours.h"
#include "ui/framework/ui_kit.h"
#include "ui/the_ui.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <memory>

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
                std::printf ("colour %s %08X\n", argv[i], static_cast<unsigned> (vlmk::get_named_colour (arg).getARGB()));
                continue;
            }
            auto* component = ui->main_kit->find (arg);
            if (component == nullptr || component->getWidth() <= 0)
            {
                std::fprintf (stderr, "no placed widget %s\n", argv[i]);
                status = 1;
                continue;
            }
            const auto area = editor->getLocalArea (component, component->getLocalBounds());
            std::printf ("widget %s %.6f %.6f %.6f %.6f\n", argv[i], area.getX() / width, area.getY() / height,
                         area.getWidth() / width, area.getHeight() / height);
        }
    }
    return status;
}
