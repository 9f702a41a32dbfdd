#pragma once
// The desktop services the editor's logic calls, behind small interfaces so
// that tests drive them headless: file choosers, popup menus and the shell
// (reveal a file, open a document or a link).
//
// Every call is asynchronous (no nested modal loop): the answer comes later
// on the message thread, or never when the user dismisses the chooser or
// menu. `create_desktop()` makes a desktop chooser or presenter of one's
// own: each editor has its own, so that closing one editor closes only the
// windows it opened. `standard()` is a process-wide one for code without an
// editor. Tests pass a fake (tests/support/fake_ui_services.h).
//
//     auto chooser = FileChooserService::create_desktop();
//     chooser->choose ({ "Load sample", folder, "*.wav;*.aif", false },
//                      [weak] (const juce::File& f) { if (weak) weak->load (f); });

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace juce { class Component; }

namespace vlmk {

class FileChooserService
{
public:
    struct Request
    {
        juce::String title;
        juce::File initial;        // a folder, or a file to suggest
        juce::String patterns;     // "*.wav;*.aiff"; empty for any file
        bool save = false;         // a save dialog (it may name a new file)
        bool folder = false;       // an existing folder is chosen, not a file
    };

    virtual ~FileChooserService() = default;
    // Message thread. `chosen` is called with the chosen file, or not at all
    // when the user cancels. A new request closes an open chooser of this
    // service unanswered.
    virtual void choose (const Request& request, std::function<void (const juce::File&)> chosen) = 0;
    // Closes an open chooser of this service unanswered.
    virtual void close() {}

    // A desktop chooser, released once it has answered; destroying the
    // service closes it.
    static std::unique_ptr<FileChooserService> create_desktop();
    static FileChooserService& standard();
};

class MenuPresenter
{
public:
    struct Item
    {
        int id = 0;                // > 0; 0 makes a separator
        juce::String text;
        bool enabled = true;
        bool ticked = false;
        std::vector<Item> sub_items;   // a sub-menu when not empty
        bool sub_menu = false;         // a sub-menu even while sub_items is empty
        bool header = false;           // a section header showing the text
        bool column_break = false;     // the next item starts a new column
    };

    virtual ~MenuPresenter() = default;
    // Message thread. `picked` gets the id of the chosen item, or 0 when the
    // menu is dismissed.
    virtual void show (const std::vector<Item>& items, std::function<void (int)> picked) = 0;

    struct Placement
    {
        juce::Component* target = nullptr;   // null: at the mouse
        juce::Component* owner = nullptr;    // the menu closes when it is deleted
        int min_columns = 1;
        int item_height = 0;                 // 0: the look and feel's
    };
    // The same at a place; the default ignores the placement.
    virtual void show_placed (const std::vector<Item>& items, const Placement&, std::function<void (int)> picked)
    {
        show (items, std::move (picked));
    }
    // Dismisses the menus this presenter shows (their `picked` gets 0);
    // other presenters' menus stay open.
    virtual void dismiss() {}

    // Desktop menus; a new placed menu dismisses this presenter's open ones,
    // and so does destroying it.
    static std::unique_ptr<MenuPresenter> create_desktop();
    static MenuPresenter& standard();
};

class ShellServices
{
public:
    virtual ~ShellServices() = default;
    // Shows the file or folder in the file manager.
    virtual void reveal (const juce::File& file) = 0;
    // Opens a document with the application the desktop associates with it.
    virtual bool open_document (const juce::File& file) = 0;
    // Opens an http(s) link in the browser; other schemes are refused.
    virtual bool open_link (const juce::URL& link) = 0;
    // Starts a drag of the file out of the application from the component.
    virtual bool drag_file_out (const juce::File& file, juce::Component* source);

    static ShellServices& standard();
};

} // namespace vlmk
