/*
 * Forks a child that reports one byte through a pipe and then idles until SIGKILL, so none of its
 * exit handlers run.
 */
#include "tests/support/KilledChild.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

bool killedRightAfter(const std::function<bool()>& work) {
    int ready[2];
    if (pipe(ready) != 0) return false;
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        close(ready[0]);
        char answer = work() ? 'y' : 'n';
        if (write(ready[1], &answer, 1) != 1) _exit(3);
        for (;;) pause();
    }
    // With this end left open, read would never see end-of-file if the child died before writing.
    close(ready[1]);
    char answer = 0;
    bool said = read(ready[0], &answer, 1) == 1;
    close(ready[0]);
    kill(child, SIGKILL);
    int status = 0;
    bool killed = waitpid(child, &status, 0) == child && WIFSIGNALED(status);
    return said && killed && answer == 'y';
}

}  // namespace testsupport
