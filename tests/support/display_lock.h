#pragma once
// DisplayLock: one test process at a time shows windows on a display. Test
// processes run in parallel on one X server, and a window that one of them
// maps or focuses takes the keyboard focus from another's, which then loses
// its edit or modal state at random. Held while a test's windows exist;
// nested locks in one process share the first.

#include <juce_core/juce_core.h>

#if JUCE_LINUX
 #include <fcntl.h>
 #include <sys/file.h>
 #include <unistd.h>
#endif

#include <cctype>
#include <cstdlib>
#include <string>

namespace vlmk::test {

class DisplayLock
{
public:
    DisplayLock()
    {
       #if JUCE_LINUX
        if (state().depth++ > 0)
            return;
        // A local X server keeps its own lock file while it runs: locking
        // that leaves nothing behind. Elsewhere a file of ours stands in.
        const std::string display = std::getenv ("DISPLAY") != nullptr ? std::getenv ("DISPLAY") : "";
        const auto server_lock = x_server_lock_file (display);
        if (! server_lock.empty())
        {
            state().fd = ::open (server_lock.c_str(), O_RDONLY | O_CLOEXEC);
        }
        if (state().fd < 0)
        {
            std::string name = display;
            for (auto& c : name)
                if (! (std::isalnum ((unsigned char) c)))
                    c = '_';
            const std::string path = "/tmp/tolvar-test-display" + name + ".lock";
            state().fd = ::open (path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
        }
        if (state().fd >= 0)
            ::flock (state().fd, LOCK_EX);
       #endif
    }

    ~DisplayLock()
    {
       #if JUCE_LINUX
        if (--state().depth > 0 || state().fd < 0)
            return;
        ::flock (state().fd, LOCK_UN);
        ::close (state().fd);
        state().fd = -1;
       #endif
    }

    DisplayLock (const DisplayLock&) = delete;
    DisplayLock& operator= (const DisplayLock&) = delete;

private:
    // "/tmp/.X99-lock" for ":99" or ":99.0"; empty for a remote display.
    static std::string x_server_lock_file (const std::string& display)
    {
        if (display.empty() || display[0] != ':')
            return {};
        const auto number = display.substr (1, display.find ('.') == std::string::npos ? std::string::npos
                                                                                    : display.find ('.') - 1);
        if (number.empty() || number.find_first_not_of ("0123456789") != std::string::npos)
            return {};
        return "/tmp/.X" + number + "-lock";
    }

    struct State
    {
        int depth = 0;
        int fd = -1;
    };
    static State& state()
    {
        static State s;
        return s;
    }
};

// Takes the display for the rest of this test process (each test runs in a
// process of its own; the lock goes with it). Call before a window is shown.
inline void hold_display()
{
    static DisplayLock lock;
}

} // namespace vlmk::test
