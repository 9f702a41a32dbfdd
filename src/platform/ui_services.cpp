#include "platform/ui_services.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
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
        // Called only while `chooser` lives, and so while this service does.
        chooser->launchAsync (flags, [this, chosen = std::move (chosen)] (const juce::FileChooser& fc)
        {
            const auto file = fc.getResult();
            // Released once answered, after the answer (which may ask again).
            const auto answered = std::move (chooser);
            if (file != juce::File() && chosen)
                chosen (file);
        });
    }

    void close() override { chooser.reset(); }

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
    ~DesktopMenus() override { dismiss(); }

    void show (const std::vector<Item>& items, std::function<void (int)> picked) override
    {
        juce::PopupMenu menu;
        add_items (menu, items);
        open (menu, juce::PopupMenu::Options(), std::move (picked));
    }

    void show_placed (const std::vector<Item>& items, const Placement& placement, std::function<void (int)> picked) override
    {
        dismiss();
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
        open (menu, options, std::move (picked));
    }

    void dismiss() override
    {
        const auto windows = std::move (open_windows);
        open_windows.clear();
        for (const auto& window : windows)
            if (window != nullptr)
            {
                // Its look and feel may be about to go with the editor.
                window->setLookAndFeel (nullptr);
                // As the user's Escape: the menu and its sub-menus close at once.
                window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
            }
    }

private:
    void open (juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void (int)> picked)
    {
        auto* before = juce::Component::getCurrentlyModalComponent();
        // An answer that comes after this presenter went (with its editor) is dropped.
        menu.showMenuAsync (options, [alive = std::weak_ptr<bool> (life), picked = std::move (picked)] (int id)
        {
            if (! alive.expired() && picked)
                picked (id);
        });
        // The menu's window is the newest modal component (an empty menu opens none).
        auto* window = juce::Component::getCurrentlyModalComponent();
        open_windows.erase (std::remove_if (open_windows.begin(), open_windows.end(),
                                           [] (const auto& w) { return w.getComponent() == nullptr; }),
                           open_windows.end());
        if (window != nullptr && window != before)
            open_windows.emplace_back (window);
    }

    std::shared_ptr<bool> life = std::make_shared<bool> (true);
    std::vector<juce::Component::SafePointer<juce::Component>> open_windows;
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

std::unique_ptr<FileChooserService> FileChooserService::create_desktop() { return std::make_unique<DesktopFileChooser>(); }

FileChooserService& FileChooserService::standard()
{
    static DesktopFileChooser instance;
    return instance;
}

std::unique_ptr<MenuPresenter> MenuPresenter::create_desktop() { return std::make_unique<DesktopMenus>(); }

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
