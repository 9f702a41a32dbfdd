#pragma once
// Plain Xvfb has no window manager, so some of the atoms the framework asks
// for do not exist and the X server answers its queries with errors. The
// Standalone app installs the framework's forgiving X error handler; a test
// binary that opens windows does the same through this.

#include <juce_core/juce_core.h>

#if JUCE_LINUX
 #include <dlfcn.h>
#endif

namespace vlmk::test {

inline void forgive_x_errors()
{
   #if JUCE_LINUX
    // The framework loads the X library itself; take the same copy.
    if (void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);
        if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
        dlclose (x11);
    }
   #endif
}

} // namespace vlmk::test
