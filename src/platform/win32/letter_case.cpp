// SPDX-License-Identifier: GPL-3.0-or-later
// Letter case on Windows, by the system's own tables: LCMapStringEx with the
// invariant locale, so that the user's language does not change which names
// are the same (a Turkish setting would otherwise lower 'I' to a dotless i).
// Names are compared upper-cased, as the file system compares them: that
// keeps apart what it keeps apart (the Kelvin sign and 'k', say, which
// lowering would merge). Paths are listed lower-cased.
//
// Text is in the A functions' code page: UTF-8 under the program's manifest,
// where bytes that are no UTF-8 character stay as they are. Where the
// manifest is not honoured, a single-byte code page such as 1252 holds the
// names, and whole texts are mapped in it; a letter whose other case that
// code page cannot spell keeps the case it has.
#include "platform/letter_case.h"
#include "platform/ascii_case.h"
#include "platform/win32/system_letter_case.h"

#include <windows.h>

#include <string>

namespace zorvane::platform {

namespace {

// Room on the stack for the UTF-16 form of a run of this many bytes: every
// name a listing gives, and most paths.
constexpr std::size_t kStackUnits = 520;

class SystemLetterCase final : public LetterCase {
public:
    void lower(std::string_view text, std::string& out) const override { map(text, LCMAP_LOWERCASE, out); }
    void fold(std::string_view text, std::string& out) const override { map(text, LCMAP_UPPERCASE, out); }

private:
    void map(std::string_view text, DWORD flags, std::string& out) const
    {
        if (m_codePage != CP_UTF8) {
            mapRun(text, flags, out);
            return;
        }
        forEachWellFormedRun(
            text, [&](std::string_view run) { mapRun(run, flags, out); },
            [&](std::string_view byte) { out.append(byte); });
    }

    // One run of text through UTF-16 and back. The mapping is one UTF-16
    // unit to one, so the run keeps its count of characters.
    void mapRun(std::string_view run, DWORD flags, std::string& out) const
    {
        wchar_t stackSource[kStackUnits];
        wchar_t stackMapped[kStackUnits];
        std::wstring heapSource;
        std::wstring heapMapped;
        wchar_t* source = stackSource;
        wchar_t* mapped = stackMapped;
        // A run of n bytes is at most n UTF-16 units.
        if (run.size() > kStackUnits) {
            heapSource.resize(run.size());
            heapMapped.resize(run.size());
            source = heapSource.data();
            mapped = heapMapped.data();
        }
        const int bytes = static_cast<int>(run.size());
        const int units = ::MultiByteToWideChar(m_codePage, MB_ERR_INVALID_CHARS, run.data(), bytes, source, bytes);
        const int mappedUnits =
            units > 0 ? ::LCMapStringEx(LOCALE_NAME_INVARIANT, flags, source, units, mapped, units, nullptr, nullptr, 0)
                      : 0;
        // Only UTF-8 spells every character; elsewhere a letter the code
        // page lacks would come back as '?'.
        const bool utf8 = m_codePage == CP_UTF8;
        const DWORD backFlags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
        BOOL lacking = FALSE;
        BOOL* const lacks = utf8 ? nullptr : &lacking;
        const int needed = mappedUnits == units && units > 0
                               ? ::WideCharToMultiByte(m_codePage, backFlags, mapped, units, nullptr, 0, nullptr, lacks)
                               : 0;
        const std::size_t start = out.size();
        if (needed > 0 && !lacking) {
            out.resize(start + static_cast<std::size_t>(needed));
            if (::WideCharToMultiByte(m_codePage, backFlags, mapped, units, out.data() + start, needed, nullptr, lacks)
                    == needed
                && !lacking)
                return;
            out.resize(start);
        }
        // The system refused the run: its ASCII letters at least lose their
        // case, the rest stays as it is.
        out.append(run);
        for (std::size_t i = start; i < out.size(); ++i)
            out[i] = lowerAscii(out[i]);
    }

    // The A functions' code page, which is the process's for as long as it runs.
    const UINT m_codePage = ::GetACP();
};

}  // namespace

const LetterCase& systemLetterCase()
{
    // Stateless, and so shared by every search for as long as the program runs.
    static const SystemLetterCase letterCase;
    return letterCase;
}

}  // namespace zorvane::platform
