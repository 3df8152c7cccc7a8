// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/output_writer.h"
#include "cli/standard_output.h"
#include "cli/terminal_text.h"

#include <cerrno>
#include <system_error>

namespace zorvane::cli {

// Console or not is decided once; the reserve spares reallocations until the buffer fills.
OutputWriter::OutputWriter(std::FILE* stream, std::size_t capacity)
    : m_stream(stream), m_console(isConsole(stream)), m_capacity(capacity)
{
    m_buffer.reserve(capacity);
}

void OutputWriter::write(std::string_view bytes)
{
    // Flushing first keeps each write whole: with 60 of 64 KiB held and 8 KiB given, the 60 go out
    // first.
    if (m_buffer.size() + bytes.size() > m_capacity)
        flush();
    m_buffer.append(bytes);
}

void OutputWriter::flush()
{
    // Clearing after the console write skips the byte path below; the stream's fflush still runs.
    if (!m_buffer.empty() && m_console) {
        const bool written = writeConsole(m_stream, m_buffer);
        m_buffer.clear();
        if (!written)
            throw std::system_error(EIO, std::generic_category(), "write error");
    }
    if (!m_buffer.empty()) {
        // Cleared so a stale errno is not taken for this write's cause.
        errno = 0;
        const std::size_t written = std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_stream);
        const int error = writeFailure(errno);
        const bool complete = written == m_buffer.size();
        // Emptied before any throw, so a later flush does not resend it.
        m_buffer.clear();
        if (!complete || std::ferror(m_stream))
            throw std::system_error(error ? error : EIO, std::generic_category(), "write error");
    }
    errno = 0;
    if (std::fflush(m_stream) != 0) {
        const int error = writeFailure(errno);
        throw std::system_error(error ? error : EIO, std::generic_category(), "write error");
    }
}

void LineSink::skipped(const search::SkippedDirectory& directory)
{
    // Earlier lines go out before the message.
    m_skippedAny = true;
    m_writer.flush();
    writeMessage(m_messages, std::string("zorvane-find: ") + (directory.wholeSearch ? "cannot search" : "cannot read")
                                 + " '" + escapeForTerminal(directory.path) + "': " + directory.reason.message()
                                 + "\n");
}

void writeMessage(std::FILE* stream, std::string_view text)
{
    // Falls back to bytes when the console refuses characters.
    if (isConsole(stream) && writeConsole(stream, text))
        return;
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace zorvane::cli
