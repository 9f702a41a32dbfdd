#include "platform/ui_services.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vlmk {

namespace {

class DesktopFileChooser final : public FileChooserService
{
public:
    void choose (const Request& request, std::function<void (const juce::File&)> chosen) override
    {
        // One chooser at a time; a new request replaces an open one.
        chooser = std::make_unique<juce::FileChooser> (request.title, request.initial, request.patterns);
        auto flags = (request.save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                                   : juce::FileBrowserComponent::openMode)
                     | (request.folder ? juce::FileBrowserComponent::canSelectDirectories
                                       : juce::FileBrowserComponent::canSelectFiles);
        chooser->launchAsync (flags, [chosen = std::move (chosen)] (const juce::FileChooser& fc)
        {
            const auto file = fc.getResult();
            if (file != juce::File() && chosen)
                chosen (file);
        });
    }

private:
    std::unique_ptr<juce::FileChooser> chooser;
};

void add_items (juce::PopupMenu& menu, const std::vector<MenuPresenter::Item>& items)
{
    for (const auto& item : items)
    {
        if (item.sub_menu || ! item.sub_items.empty())
        {
            juce::PopupMenu sub;
            add_items (sub, item.sub_items);
            menu.addSubMenu (item.text, sub, item.enabled);
        }
        else if (item.header)
            menu.addSectionHeader (item.text);
        else if (item.id == 0)
            menu.addSeparator();
        else
            menu.addItem (item.id, item.text, item.enabled, item.ticked);
        if (item.column_break)
            menu.addColumnBreak();
    }
}

class DesktopMenus final : public MenuPresenter
{
public:
    void show (const std::vector<Item>& items, std::function<void (int)> picked) override
    {
        juce::PopupMenu menu;
        add_items (menu, items);
        menu.showMenuAsync (juce::PopupMenu::Options(), [picked = std::move (picked)] (int id)
        {
            if (picked)
                picked (id);
        });
    }

    void show_placed (const std::vector<Item>& items, const Placement& placement, std::function<void (int)> picked) override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        juce::PopupMenu menu;
        add_items (menu, items);
        auto options = juce::PopupMenu::Options().withMinimumNumColumns (placement.min_columns);
        if (placement.item_height > 0)
            options = options.withStandardItemHeight (placement.item_height);
        if (placement.owner != nullptr)
            options = options.withDeletionCheck (*placement.owner);
        if (placement.target != nullptr)
            options = options.withTargetComponent (placement.target);
        else
            options = options.withTargetScreenArea (juce::Rectangle<int> {}.withPosition (
                juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt()));
        menu.showMenuAsync (options, [picked = std::move (picked)] (int id)
        {
            if (picked)
                picked (id);
        });
    }
};

class DesktopShell final : public ShellServices
{
public:
    void reveal (const juce::File& file) override { file.revealToUser(); }
    bool open_document (const juce::File& file) override { return file.existsAsFile() && file.startAsProcess(); }
    bool open_link (const juce::URL& link) override
    {
        const auto scheme = link.getScheme().toLowerCase();
        return (scheme == "https" || scheme == "http") && link.launchInDefaultBrowser();
    }
};

} // namespace

FileChooserService& FileChooserService::standard()
{
    static DesktopFileChooser instance;
    return instance;
}

MenuPresenter& MenuPresenter::standard()
{
    static DesktopMenus instance;
    return instance;
}

bool ShellServices::drag_file_out (const juce::File& file, juce::Component* source)
{
    return file.existsAsFile()
        && juce::DragAndDropContainer::performExternalDragDropOfFiles ({ file.getFullPathName() }, false, source);
}

ShellServices& ShellServices::standard()
{
    static DesktopShell instance;
    return instance;
}

} // namespace vlmk
