#pragma once
// TabbedLayout: a layout container that shows one of its pages at a time.
//
// Every child the layout reader places in it becomes a page named after the
// child's component name (its id). There is no visible tab bar: controllers
// switch pages by name.
//
//     tabs->_on_tab_change.connect (this, [this] (int index, juce::String name) { ... });
//     tabs->show_tab ("browse_tab");
//
// A page not shown has no parent; its tab_owner leads back here. The layout
// does not own its pages. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/property.h"
#include "core/signal.h"
#include "ui/framework/layoutable.h"

namespace vlmk {

// A tab button that draws nothing.
class InvisibleTabBarButton : public juce::TabBarButton
{
public:
    InvisibleTabBarButton (const juce::String& name, juce::TabbedButtonBar& bar) : juce::TabBarButton (name, bar) {}
    void paintButton (juce::Graphics&, bool, bool) override {}
};

class TabbedLayout : public juce::TabbedComponent,
                     public Layoutable
{
public:
    explicit TabbedLayout (PluginUi* editor, const LayoutGeometry& geometry = {});
    ~TabbedLayout() override;

    // Adds the child as the last page (after the base placement).
    bool add_child (juce::Component* child, bool add_as_child) override;

    // Index of the first page of that name; -1 when there is none.
    int find_tab (const juce::String& name) const;
    // The pages' names in page order (empty for a page that is gone).
    juce::StringArray get_tab_names() const;
    // Switches to the first page of that name. Nothing happens for an unknown
    // name or the current page. Listeners of _on_tab_change hear each switch
    // twice; _tab_name changes once.
    void show_tab (const juce::String& name);

    juce::TabBarButton* createTabButton (const juce::String& name, int index) override;
    void currentTabChanged (int index, const juce::String& name) override;
    void resized() override;

    Signal<int, juce::String> _on_tab_change { "TabbedLayout::_on_tab_change" };
    SharedProperty<juce::String> _tab_name { "TabbedLayout::_tab_name", {} };
};

} // namespace vlmk
