// SPDX-License-Identifier: GPL-3.0-or-later
// Slow, literal reference versions of the search and the mask dialect, for
// tests and fuzzers to hold the fast ones against.
#pragma once

#include "platform/directory_enumeration.h"
#include "platform/letter_case.h"
#include "platform/path_rules.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zorvane::testing {

using EnumerationFactory = std::function<std::unique_ptr<platform::DirectoryEnumeration>()>;

// The walk as first described, with two enumerations of each directory: a
// file pass with the wanted set Hidden | System | Device listing the names
// referenceMatch takes (with the rules' letter case), then a pass with the
// wanted set Directory entering every directory but "." and ".." and links.
void twoPassSearch(const EnumerationFactory& newEnumeration, const std::string& directory, const std::string& mask,
                   platform::PathRules rules, std::vector<std::string>& out);

// The wildcard dialect by its definition, by dynamic programming over every
// pair of positions; no normalisation, no fast paths. With a `letterCase`,
// mask and name are compared in its folded form.
bool referenceMatch(std::string_view mask, std::string_view name, char separator,
                    const platform::LetterCase* letterCase = nullptr);

}  // namespace zorvane::testing
