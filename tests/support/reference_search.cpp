// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/reference_search.h"

#include "platform/ascii_case.h"
#include "platform/utf8.h"
#include "search/file_search.h"

namespace zorvane::testing {

namespace {
// The file pass's wanted set: files of every kind, hidden and system ones too.
constexpr platform::Attributes kFilePass = platform::attr::Hidden | platform::attr::System | platform::attr::Device;
}  // namespace

void twoPassSearch(const EnumerationFactory& newEnumeration, const std::string& directory, const std::string& mask,
                   platform::PathRules rules, std::vector<std::string>& out)
{
    const std::string d = search::AppendPathDelimiter(directory, rules.separator);
    auto files = newEnumeration();
    auto subdirectories = newEnumeration();
    // An entry that cannot be examined is neither listed nor entered.
    for (auto step = files->open(d, kFilePass); platform::listingGoesOn(step); step = files->next()) {
        if (step == platform::Outcome::EntryError
            || !referenceMatch(mask, files->entry().name, rules.separator, rules.letterCase))
            continue;
        std::string line = d + std::string(files->entry().name);
        if (rules.foldsCase) {
            std::string scratch;
            platform::lowerInPlace(line, rules.letterCase, scratch);
        }
        out.push_back(line);
    }
    for (auto step = subdirectories->open(d, platform::attr::Directory); platform::listingGoesOn(step);
         step = subdirectories->next()) {
        const auto& entry = subdirectories->entry();
        if (step == platform::Outcome::Entry && (entry.attributes & platform::attr::Directory)
            && !(entry.attributes & platform::attr::ReparsePoint) && !search::IsDotEntry(entry.name))
            twoPassSearch(newEnumeration, d + std::string(entry.name), mask, rules, out);
    }
}

namespace {

std::vector<std::string_view> characters(std::string_view text)
{
    std::vector<std::string_view> out;
    for (std::size_t at = 0; at < text.size();) {
        // A well-formed UTF-8 sequence, else one byte: the rule letter case
        // cuts names by too.
        const std::size_t length = platform::characterLength(text.substr(at));
        out.push_back(text.substr(at, length));
        at += length;
    }
    return out;
}

// Mask and name as sequences of characters; '*' takes any run of them, '?'
// exactly one, any other character of the mask matches an equal one.
bool glob(std::string_view pattern, std::string_view name)
{
    const auto mask = characters(pattern);
    const auto text = characters(name);
    // reach[p][n]: the first p mask characters can match the first n name ones.
    const std::size_t columns = text.size() + 1;
    std::vector<char> reach((mask.size() + 1) * columns, 0);
    auto at = [&](std::size_t p, std::size_t n) -> char& { return reach[p * columns + n]; };
    at(0, 0) = 1;
    for (std::size_t p = 0; p < mask.size(); ++p) {
        for (std::size_t n = 0; n < columns; ++n) {
            if (!at(p, n))
                continue;
            if (mask[p] == "*") {
                for (std::size_t k = n; k < columns; ++k)
                    at(p + 1, k) = 1;
            } else if (n < text.size() && (mask[p] == "?" || platform::equalsIgnoringAsciiCase(mask[p], text[n]))) {
                at(p + 1, n + 1) = 1;
            }
        }
    }
    return at(mask.size(), text.size());
}

}  // namespace

bool referenceMatch(std::string_view mask, std::string_view name, char separator,
                    const platform::LetterCase* letterCase)
{
    if (mask.empty() || mask.find('/') != std::string_view::npos || mask.find(separator) != std::string_view::npos)
        return false;
    if (letterCase != nullptr) {
        // Both in the form in which the system takes two names for one.
        std::string foldedMask;
        std::string foldedName;
        letterCase->fold(mask, foldedMask);
        letterCase->fold(name, foldedName);
        return referenceMatch(foldedMask, foldedName, separator, nullptr);
    }
    if (mask.back() == '.') {
        const auto kept = mask.find_last_not_of('.');
        if (kept == std::string_view::npos || name.find('.') != std::string_view::npos)
            return false;
        return glob(mask.substr(0, kept + 1), name);
    }
    if (glob(mask, name))
        return true;
    return mask.size() > 2 && mask.ends_with(".*") && glob(mask.substr(0, mask.size() - 2), name);
}

}  // namespace zorvane::testing
