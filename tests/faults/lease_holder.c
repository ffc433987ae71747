// SPDX-License-Identifier: MIT
// Holds a lease on the file named by its argument, as a file server does: a
// read lease, or a write lease when the second argument is "write" (as Samba
// takes for an oplock). It says "leased" once it has it, then "kept" when its
// standard input closes, or "broken" as soon as another opener breaks the
// lease, which it then lets go at once.
#define _GNU_SOURCE
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/signalfd.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 2 && !(argc == 3 && strcmp(argv[2], "write") == 0))
        return 64;
    const int writing = argc == 3;
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGIO);
    if (sigprocmask(SIG_BLOCK, &signals, NULL) != 0)
        return 70;
    const int told = signalfd(-1, &signals, SFD_CLOEXEC);
    const int file = open(argv[1], (writing ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (told < 0 || file < 0 || fcntl(file, F_SETLEASE, writing ? F_WRLCK : F_RDLCK) != 0) {
        perror("lease_holder");
        return 71;
    }
    printf("leased\n");
    fflush(stdout);
    struct pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {told, POLLIN, 0}};
    for (;;) {
        if (poll(watched, 2, -1) < 0)
            return 72;
        if (watched[1].revents) {
            printf("broken\n");
            fcntl(file, F_SETLEASE, F_UNLCK);
            return 0;
        }
        char byte;
        if (watched[0].revents && read(STDIN_FILENO, &byte, 1) <= 0) {
            printf("kept\n");
            return 0;
        }
    }
}
