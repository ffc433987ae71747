// SPDX-License-Identifier: MIT
#include "fileservice/TemporaryFile.h"

#include "fileservice/SystemCalls.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <pthread.h>
#include <random>
#include <unistd.h>

namespace {

// What the name of a save's temporary file carries after the target's name.
const char TemporaryMark[] = ".q9save-";
constexpr std::size_t TemporaryTagLength = 8;

// A name no other save uses: ".<target>.q9save-<tag>", cut to fit a name.
std::string temporaryName(const std::string &target)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    std::string tag(TemporaryTagLength, ' ');
    for (char &letter : tag)
        letter = letters[pick(device)];
    const std::size_t room = NAME_MAX - 1 - (sizeof TemporaryMark - 1) - tag.size();
    return "." + target.substr(0, room) + TemporaryMark + tag;
}

} // namespace

TemporaryFile::~TemporaryFile()
{
    if (!m_name.empty())
        ::unlinkat(m_folder, m_name.c_str(), 0);
    // A signal that came meanwhile ends the process now, with no name left.
    if (m_holding)
        ::pthread_sigmask(SIG_SETMASK, &m_signals, nullptr);
}

void TemporaryFile::holdSignals()
{
    if (m_holding)
        return;
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        sigaddset(&ending, signal);
    m_holding = ::pthread_sigmask(SIG_BLOCK, &ending, &m_signals) == 0;
}

int TemporaryFile::create(mode_t mode)
{
    m_file = FileDescriptor(::openat(m_folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    if (m_file.isOpen())
        return 0;
    // EISDIR and EINVAL: kernels and filesystems without unnamed files
    if (!unsupported(errno) && errno != EISDIR && errno != EINVAL)
        return errno;
    holdSignals();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = temporaryName(m_target);
        m_file = FileDescriptor(::openat(
            m_folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (m_file.isOpen()) {
            m_name = name;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

int TemporaryFile::putInPlace(bool replace)
{
    if (m_name.empty()) {
        if (!replace)
            return linkAs(m_target);
        holdSignals();
        int error = EEXIST;
        for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
            const std::string name = temporaryName(m_target);
            if ((error = linkAs(name)) == 0)
                m_name = name;
        }
        if (error != 0)
            return error;
    }
    if (::renameat(m_folder, m_name.c_str(), m_folder, m_target.c_str()) != 0)
        return errno;
    m_name.clear();
    return 0;
}

int TemporaryFile::linkAs(const std::string &name)
{
    if (::linkat(m_file.get(), "", m_folder, name.c_str(), AT_EMPTY_PATH) == 0)
        return 0;
    if (errno == EEXIST)
        return errno;
    // Without CAP_DAC_READ_SEARCH an empty path is refused; the file's entry
    // under /proc names it as well.
    const std::string self = "/proc/self/fd/" + std::to_string(m_file.get());
    if (::linkat(AT_FDCWD, self.c_str(), m_folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    return errno;
}
