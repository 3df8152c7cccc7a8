// SPDX-License-Identifier: GPL-3.0-or-later
// A buffered writer for standard output that reports every failed write.
#pragma once

#include "search/result_sink.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace zorvane::cli {

class OutputWriter {
public:
    explicit OutputWriter(std::FILE* stream, std::size_t capacity = 64 * 1024);

    // Both throw std::system_error when the stream refuses the bytes.
    void write(std::string_view bytes);
    void flush();

private:
    std::FILE* m_stream;
    // A console is given characters (Windows); everything else the bytes.
    // A flush never cuts a write() in two, so a console gets whole characters.
    bool m_console;
    std::string m_buffer;
    std::size_t m_capacity;
};

// Writes `text`, one or more whole lines, to `stream` at once: characters
// to a console, bytes to anything else. Quiet when it cannot.
void writeMessage(std::FILE* stream, std::string_view text);

// Each result line followed by a terminator ('\n', or '\0' for -0) on the
// writer; each directory the search could not read as one message on
// `messages`, after the lines found before it.
class LineSink final : public search::ResultSink {
public:
    LineSink(OutputWriter& writer, char terminator, std::FILE* messages = stderr)
        : m_writer(writer), m_terminator(terminator), m_messages(messages)
    {
    }
    void append(std::string_view line) override
    {
        m_writer.write(line);
        m_writer.write(std::string_view(&m_terminator, 1));
    }
    void skipped(const search::SkippedDirectory& directory) override;

    // Whether anything was skipped: the search is then not complete.
    bool skippedAny() const { return m_skippedAny; }

private:
    OutputWriter& m_writer;
    char m_terminator;
    std::FILE* m_messages;
    bool m_skippedAny = false;
};

}  // namespace zorvane::cli
