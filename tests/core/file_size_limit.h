#pragma once
// Runs a piece of code in a forked child whose files cannot grow past a size
// limit, the way a full disk cuts a write short, and hands back the text the
// code returned. The child ignores SIGXFSZ, so a write past the limit fails
// instead of ending the process.
#include <functional>
#include <string>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vlmk::test {

inline std::string run_with_file_size_limit (rlim_t limit, const std::function<std::string()>& code)
{
    int fds[2];
    if (::pipe (fds) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    if (pid < 0)
        return "no fork";
    if (pid == 0)
    {
        ::close (fds[0]);
        ::alarm (60);   // a child that hangs ends and fails the test
        ::signal (SIGXFSZ, SIG_IGN);
        rlimit r {};
        ::getrlimit (RLIMIT_FSIZE, &r);
        r.rlim_cur = limit;
        if (::setrlimit (RLIMIT_FSIZE, &r) != 0)
            ::_exit (2);
        const auto out = code();
        const auto written = ::write (fds[1], out.data(), out.size());
        ::_exit (written == (ssize_t) out.size() ? 0 : 3);
    }
    ::close (fds[1]);
    std::string result;
    char buffer[4096];
    for (;;)
    {
        const auto n = ::read (fds[0], buffer, sizeof (buffer));
        if (n <= 0)
            break;
        result.append (buffer, (size_t) n);
    }
    ::close (fds[0]);
    int status = 0;
    ::waitpid (pid, &status, 0);
    if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return "child failed with status " + std::to_string (status);
    return result;
}

} // namespace vlmk::test
