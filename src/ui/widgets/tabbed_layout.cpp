/*
 * Shows one named page at a time under a tab bar of zero depth. add_child makes a component a tab
 * and sets its tab_owner, which the destructor clears again. show_tab looks a page up by name and
 * switches the bar, and currentTabChanged then tells the listeners before it updates _tab_name.
 */
#include "ui/widgets/tabbed_layout.h"

namespace vlmk {

TabbedLayout::TabbedLayout (PluginUi* editor, const LayoutGeometry& geometry)
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop), Layoutable (editor, this, geometry)
{
    setOutline (0);
    resized();
    repaint();
}

TabbedLayout::~TabbedLayout()
{
    // Pages may outlive the layout; one that names another owner by now is left alone.
    for (int i = 0; i < getNumTabs(); ++i)
        if (auto* part = as_layoutable (getTabContentComponent (i)); part != nullptr && part->tab_owner == this)
            part->tab_owner = nullptr;
}

bool TabbedLayout::add_child (juce::Component* child, bool add_as_child)
{
    // The tab bar refuses a nameless tab, which would leave pages and tabs
    // out of step.
    if (child == nullptr || child->getName().isEmpty() || ! Layoutable::add_child (child, add_as_child))
        return false;

    addChildComponent (child);
    // The false leaves ownership with the caller. The first page added becomes current at once: of
    // a, b and c, only a stays a child.
    addTab (child->getName(), juce::Colours::transparentBlack, child, false);
    // Only the current page stays a child, as after any page switch.
    if (getCurrentContentComponent() != child)
    {
        child->setVisible (false);
        removeChildComponent (child);
    }
    as_layoutable (child)->tab_owner = this;
    return true;
}

int TabbedLayout::find_tab (const juce::String& name) const
{
    for (int i = 0; i < getNumTabs(); ++i)
        if (auto* page = getTabContentComponent (i); page != nullptr && page->getName() == name)
            return i;
    return -1;
}

juce::StringArray TabbedLayout::get_tab_names() const
{
    juce::StringArray names;
    for (int i = 0; i < getNumTabs(); ++i)
    {
        auto* page = getTabContentComponent (i);
        // The empty entry keeps each name at its tab's index.
        names.add (page != nullptr ? page->getName() : juce::String());
    }
    return names;
}

void TabbedLayout::show_tab (const juce::String& name)
{
    const int index = find_tab (name);
    if (index < 0 || index == getCurrentTabIndex())
        return;

    // The bar's switch already runs currentTabChanged, where a listener may delete this layout;
    // the explicit second call needs it alive.
    juce::Component::SafePointer<TabbedLayout> alive (this);
    getTabbedButtonBar().setCurrentTabIndex (index);
    if (alive != nullptr)
        currentTabChanged (index, name);
}

juce::TabBarButton* TabbedLayout::createTabButton (const juce::String& name, int)
{
    return new InvisibleTabBarButton (name, getTabbedButtonBar());
}

void TabbedLayout::currentTabChanged (int index, const juce::String& name)
{
    // Listeners run first, so during the first report of a switch _tab_name still holds the
    // previous page's name.
    if (_on_tab_change.emit (index, name))
        return;
    _tab_name.property->set (name);
}

void TabbedLayout::resized()
{
    for (int i = 0; i < getNumTabs(); ++i)
        setTabBackgroundColour (i, juce::Colours::transparentBlack);
    if (getTabBarDepth() != 0)
    {
        setTabBarDepth (0);
        return;   // laid out again by the depth change
    }
    juce::TabbedComponent::resized();
}

} // namespace vlmk
