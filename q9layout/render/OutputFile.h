// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// Where the PNG goes, its name as bytes. A file appears under its name only
// once it is whole: it is written to a file of its own in the same folder and
// renamed over the name, which keeps an earlier file's mode. Links at the end
// of the name are followed: the file they lead to is replaced. "-" and an
// existing pipe, terminal or device are written as a stream; a terminal is
// refused, as a PNG is no text.
class OutputFile
{
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // False, with reason(), when nothing can be written there.
    bool open(const std::string &name);
    // The descriptor to write the bytes to.
    int fd() const { return m_fd; }
    // Puts the written bytes in place: false, with reason(), when they are
    // not, and then nothing of them is left under any name.
    bool commit();
    // Drops what was written; an earlier file stays as it was.
    void cancel();

    std::string reason() const { return m_reason; }
    // Whether the output is a pipe whose reader has closed it.
    bool readerGone() const;

private:
    bool fail(int error);

    std::string m_path;
    std::string m_temporary; // empty for a stream
    int m_fd = -1;
    bool m_ownsFd = false;
    std::string m_reason;
};
