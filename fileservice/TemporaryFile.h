// SPDX-License-Identifier: MIT
#pragma once

#include "fileservice/FileDescriptor.h"

#include <csignal>
#include <string>
#include <sys/types.h>

// The file a save writes before it takes the target's place. It is this
// save's own: unnamed where the filesystem allows, else made under a new name
// ".<target>.q9save-<8 letters>" with O_EXCL, the target's part cut so that
// the name fits. A name it still has when it goes out of scope is removed.
// While it has a name, the signals that end a program by default (SIGTERM,
// SIGINT, SIGHUP, SIGQUIT) wait in the calling thread until it is gone, so
// that no such signal leaves the name behind. Each step returns 0 or the
// errno of its failure.
class TemporaryFile
{
public:
    TemporaryFile(int folder, const std::string &target) : m_folder(folder), m_target(target) {}
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    int create(mode_t mode);
    int fd() const { return m_file.get(); }

    // Gives the target's name to the finished file: over the old file, or as a
    // new name only, which fails with EEXIST if someone made it meanwhile.
    int putInPlace(bool replace);

private:
    int linkAs(const std::string &name);
    void holdSignals();

    sigset_t m_signals; // the thread's mask before holdSignals
    bool m_holding = false;
    int m_folder;
    std::string m_target;
    FileDescriptor m_file;
    std::string m_name; // empty while the file has none
};
