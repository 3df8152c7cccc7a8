// SPDX-License-Identifier: GPL-3.0-or-later
#include "fixture_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace zorvane::bench {

namespace {

// splitmix64: tiny, fast and the same everywhere.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform enough in 0 .. bound - 1 for fixture shapes.
    std::uint64_t below(std::uint64_t bound) { return bound == 0 ? 0 : next() % bound; }
    // True for about share calls in 1000: below(1000) gives 0 to 999, so share 0 is never true and
    // a share of 1000 or more is always true.
    bool perMille(unsigned share) { return below(1000) < share; }

private:
    std::uint64_t m_state;
};

// Reads errno when it runs, so it has to follow the failing system call directly; the message
// names the step and the entry.
[[noreturn]] void fail(const std::string& what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

class Directory {
public:
    // Creates the directory under the parent's descriptor and keeps a descriptor to it, so
    // children are made relative to it without building paths; a name that already exists makes
    // mkdirat fail and the constructor throw.
    Directory(int parent, const std::string& name)
    {
        if (::mkdirat(parent, name.c_str(), 0755) != 0)
            fail("mkdir " + name);
        m_fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0)
            fail("open " + name);
    }
    ~Directory() { ::close(m_fd); }
    // Copying is barred because the destructor closes the one descriptor each object holds, and a
    // copy would close it twice.
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    int fd() const { return m_fd; }

    // Creates an empty file; O_EXCL makes a second file of the same name throw instead of reusing
    // it, so every generated name in one directory has to be distinct.
    void file(const std::string& name) const
    {
        const int fd = ::openat(m_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            fail("create " + name);
        ::close(fd);
    }

private:
    int m_fd = -1;
};

constexpr std::array<std::string_view, 4> kMatching{".pas", ".PAS", ".Pas", ".pAs"};
// Near misses first: they must be rejected by every tool.
constexpr std::array<std::string_view, 12> kOther{".pascal", ".pas.bak", ".pas~", "_pas", ".pa", ".dcu",
                                                  ".dfm",    ".txt",     ".c",    ".h",   ".md", ""};
constexpr std::array<std::string_view, 10> kFileStems{
    "unit",  "Form", "main", "readme", "Überblick", "notes ", "data-set", "x", "a_rather_long_file_name_for_a_unit",
    "Résumé"};
constexpr std::array<std::string_view, 8> kDirectoryStems{"src",     "Lib",          "docs",   "tests",
                                                          "Modules", "build output", "vendor", "dir.pas"};
// All five names begin with a dot and no visible stem does, so a hidden subdirectory never takes a
// name a visible sibling could get.
constexpr std::array<std::string_view, 5> kHiddenDirectories{".git", ".cache", ".svn", ".hidden.pas", ".config"};

class Generator {
public:
    // Keeps a reference to the shape, so the shape must outlive the generator, as it does inside
    // generateTree.
    Generator(const TreeShape& shape) : m_shape(shape), m_random(shape.seed) {}

    // Fills `directory` with about `budget` entries in all, below it included.
    void fill(const Directory& directory, std::uint64_t budget, bool hidden)
    {
        // Between 0 and 2 * filesPerDirectory files, cut to the budget so an almost spent budget
        // is not overrun here.
        const std::uint64_t fileCount =
            std::min<std::uint64_t>(budget, m_random.below(2 * m_shape.filesPerDirectory + 1));
        for (std::uint64_t i = 0; i < fileCount; ++i)
            makeFile(directory, i, hidden);
        budget -= fileCount;

        // A hidden subdirectory takes 2 to filesPerDirectory + 2 entries: one for itself and the
        // rest passed down; budget > 2 keeps the share at 2 or more, so share - 1 is never 0.
        if (!hidden && budget > 2 && m_random.perMille(m_shape.hiddenDirectoryPerMille)) {
            const std::uint64_t share =
                std::min<std::uint64_t>(budget, 2 + m_random.below(m_shape.filesPerDirectory + 1));
            Directory child(directory.fd(), std::string(kHiddenDirectories[m_random.below(kHiddenDirectories.size())]));
            ++m_counts.directories;
            // Passing hidden on means this subtree gets no further hidden directories, and its
            // files match at 500 per mille.
            fill(child, share - 1, true);
            budget -= share;
        }
        if (budget == 0)
            return;

        // Whatever is left goes to subdirectories, shared out unevenly; a
        // leaf takes the rest as files when it is small.
        if (budget <= m_shape.filesPerDirectory) {
            // The indices go on from fileCount, so these names differ from the files made above.
            for (std::uint64_t i = 0; i < budget; ++i)
                makeFile(directory, fileCount + i, hidden);
            return;
        }
        // Between 1 and 2 * fanOut children; generateTree limits fanOut to 32, which keeps this
        // within the 64 weights below. Each child directory is one entry, hence the subtraction.
        const std::uint64_t children = std::min<std::uint64_t>(budget, 1 + m_random.below(2 * m_shape.fanOut));
        budget -= children;
        std::uint64_t weights[64];
        std::uint64_t total = 0;
        for (std::uint64_t i = 0; i < children; ++i)
            total += weights[i] = 1 + m_random.below(4);
        std::uint64_t given = 0;
        for (std::uint64_t i = 0; i < children; ++i) {
            // Shares follow the weights, rounded down, and the last child takes what rounding
            // left, so they add up to budget exactly: budget 100 with weights 1, 2, 1 gives 25, 50
            // and 25.
            const std::uint64_t share = i + 1 == children ? budget - given : budget * weights[i] / total;
            given += share;
            // The index suffix keeps sibling directories apart even when the same stem is drawn
            // twice.
            std::string name(kDirectoryStems[m_random.below(kDirectoryStems.size())]);
            name += std::to_string(i);
            Directory child(directory.fd(), name);
            ++m_counts.directories;
            fill(child, share, hidden);
        }
    }

    void makeFile(const Directory& directory, std::uint64_t index, bool insideHidden)
    {
        std::string name;
        if (m_random.perMille(m_shape.hiddenFilePerMille))
            name += '.';
        name += kFileStems[m_random.below(kFileStems.size())];
        // The index keeps the name unique in its directory, whichever stem or leading dot was
        // drawn.
        name += std::to_string(index);
        // Hidden directories hold more matches: none of them may show.
        const unsigned matchShare = insideHidden ? 500 : m_shape.matchPerMille;
        if (m_random.perMille(matchShare)) {
            name += kMatching[m_random.below(kMatching.size())];
            // Only matches outside hidden directories are counted as listed; hidden files outside
            // them are counted.
            if (!insideHidden)
                ++m_counts.listed;
        } else {
            name += kOther[m_random.below(kOther.size())];
        }
        directory.file(name);
        ++m_counts.files;
    }

    const TreeCounts& counts() const { return m_counts; }

private:
    const TreeShape& m_shape;
    Random m_random;
    TreeCounts m_counts;
};

}  // namespace

TreeCounts generateTree(const std::string& root, const TreeShape& shape)
{
    // Checked before anything is created on disk.
    if (shape.fanOut == 0 || shape.fanOut > 32)
        throw std::invalid_argument("fan-out must be 1 to 32");
    Generator generator(shape);
    // AT_FDCWD resolves a relative root against the current directory.
    Directory top(AT_FDCWD, root);
    generator.fill(top, shape.entries, false);
    return generator.counts();
}

void generateFlatDirectory(const std::string& root, std::uint64_t files, std::uint64_t seed)
{
    Random random(seed);
    Directory top(AT_FDCWD, root);
    for (std::uint64_t i = 0; i < files; ++i) {
        std::string name = "entry_" + std::to_string(i);
        // Every tenth file (i = 0, 10, 20 and so on) gets a matching extension; the rest draw from
        // kOther, whose empty entry leaves some names without one.
        name += i % 10 == 0 ? kMatching[random.below(kMatching.size())] : kOther[random.below(kOther.size())];
        top.file(name);
    }
}

namespace {

void fillLongNames(const Directory& directory, std::uint64_t files, unsigned nameLength, Random& random)
{
    constexpr std::string_view suffix = ".pas";
    constexpr unsigned prefixLength = 6;  // 26^6 distinct names, more than any folder holds
    // Starts as nameLength - 4 letters plus ".pas", so every name has exactly nameLength bytes.
    std::string name(nameLength - suffix.size(), 'a');
    name += suffix;
    for (std::uint64_t i = 0; i < files; ++i) {
        std::uint64_t rest = i;
        // Writes i in base 26 into the first six letters, last letter least significant: i = 27
        // gives "aaaabb". Names stay distinct for fewer than 26^6 files per folder.
        for (unsigned k = 0; k < prefixLength; ++k, rest /= 26)
            name[prefixLength - 1 - k] = static_cast<char>('a' + rest % 26);
        // The letters between prefix and suffix are random for each file; the same random stream
        // carries on from folder to folder.
        for (std::size_t k = prefixLength; k + suffix.size() < name.size(); ++k)
            name[k] = static_cast<char>('a' + random.below(26));
        directory.file(name);
    }
}

}  // namespace

void generateLongNames(const std::string& root, unsigned folders, std::uint64_t filesPerFolder, unsigned nameLength,
                       std::uint64_t seed)
{
    // The lower bound of 12 leaves room for the six-letter prefix and the four-byte suffix.
    if (nameLength < 12 || nameLength > 255)
        throw std::invalid_argument("name length must be 12 to 255");
    if (folders == 0)
        throw std::invalid_argument("at least one folder");
    Random random(seed);
    Directory top(AT_FDCWD, root);
    // With one folder the files go straight into root, with no folder level between.
    if (folders == 1) {
        fillLongNames(top, filesPerFolder, nameLength, random);
        return;
    }
    for (unsigned i = 0; i < folders; ++i) {
        Directory folder(top.fd(), "folder" + std::to_string(i));
        fillLongNames(folder, filesPerFolder, nameLength, random);
    }
}

std::string describeLongNames(unsigned folders, std::uint64_t filesPerFolder, unsigned nameLength, std::uint64_t seed)
{
    return "zorvane-long-names v1 seed=" + std::to_string(seed) + " folders=" + std::to_string(folders)
           + " files-per-folder=" + std::to_string(filesPerFolder) + " name-length=" + std::to_string(nameLength);
}

std::string describe(const TreeShape& shape)
{
    // Lists all seven TreeShape fields; a field added to TreeShape has to be added here too, or
    // two different trees would share one description.
    return "zorvane-fixture-tree v1 seed=" + std::to_string(shape.seed) + " entries=" + std::to_string(shape.entries)
           + " files-per-directory=" + std::to_string(shape.filesPerDirectory)
           + " fan-out=" + std::to_string(shape.fanOut) + " match-per-mille=" + std::to_string(shape.matchPerMille)
           + " hidden-directory-per-mille=" + std::to_string(shape.hiddenDirectoryPerMille)
           + " hidden-file-per-mille=" + std::to_string(shape.hiddenFilePerMille);
}

}  // namespace zorvane::bench
