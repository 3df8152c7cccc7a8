// SPDX-License-Identifier: GPL-3.0-or-later
// The search on the real file system, on fixture trees built per test.
#include "search/file_search.h"
#include "support/process.h"
#include "support/test_tree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace zorvane::search {
namespace {

using testing::TestTree;
using Lines = std::vector<std::string>;

Lines search(const std::string& start, const std::string& mask)
{
    auto enumeration = platform::newNativeEnumeration();
    VectorSink sink;
    FileSearch(*enumeration, sink, mask, platform::kPosixPathRules).SearchDirectory(start);
    return sink.lines;
}

Lines sorted(Lines lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(RealTree, ListsFilesBeforeSubdirectoriesAndKeepsCase)
{
    TestTree tree;
    tree.file("Top.PAS");
    tree.file("top.txt");
    tree.file(".hidden.pas");
    tree.file("Src/Main.pas");
    tree.file("Src/Deep/Unit.pas");
    tree.file("Docs/readme.pas");
    tree.dir("folder.pas");
    tree.file(".git/objects/stale.pas");
    tree.fifo("pipe.pas");

    const Lines lines = search(tree.root(), "*.pas");
    const std::string r = tree.root();
    EXPECT_EQ(sorted(lines), sorted({r + "/Top.PAS", r + "/.hidden.pas", r + "/pipe.pas", r + "/Src/Main.pas",
                                     r + "/Src/Deep/Unit.pas", r + "/Docs/readme.pas"}));

    // Depth first: the three files of the root come before anything below it,
    // and Src's own file before Src/Deep's.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::count(lines[i].begin() + static_cast<long>(r.size()) + 1, lines[i].end(), '/'), 0) << lines[i];
    const auto main = std::find(lines.begin(), lines.end(), r + "/Src/Main.pas");
    const auto unit = std::find(lines.begin(), lines.end(), r + "/Src/Deep/Unit.pas");
    EXPECT_LT(main, unit);

    // A trailing separator on the start directory gives no doubled one.
    EXPECT_EQ(sorted(search(r + "/", "*.pas")), sorted(lines));
}

TEST(RealTree, LinksToDirectoriesAreNeverEnteredSoLoopsEnd)
{
    TestTree tree;
    tree.file("a/one.pas");
    tree.symlink("a/loop", "..");
    tree.symlink("a/self", ".");
    tree.symlink("root-link", "/");
    tree.symlink("a/file-link.pas", "one.pas");
    const std::string r = tree.root();
    EXPECT_EQ(sorted(search(r, "*.pas")), sorted({r + "/a/one.pas", r + "/a/file-link.pas"}));
}

TEST(RealTree, NamesThatAreNotUtf8AreListedByteForByte)
{
    TestTree tree;
    const std::string odd = "caf\xE9-\xFF\xFE.pas";
    const std::string oddDirectory = "dir-\xC3\x28";
    tree.file(odd);
    tree.file(oddDirectory + "/inner.pas");
    tree.file("line\nbreak.pas");
    tree.file("tab\there.pas");
    tree.file("back\\slash.pas");
    tree.file("-dash.pas");
    tree.file(std::string(251, 'n') + ".pas");  // 255 bytes, the longest name
    const std::string r = tree.root();
    EXPECT_EQ(sorted(search(r, "*.pas")), sorted({r + "/" + odd, r + "/" + oddDirectory + "/inner.pas",
                                                  r + "/line\nbreak.pas", r + "/tab\there.pas", r + "/back\\slash.pas",
                                                  r + "/-dash.pas", r + "/" + std::string(251, 'n') + ".pas"}));
}

TEST(RealTree, ADescentGoesOnPastThePathLimit)
{
    TestTree tree;
    // 2,600 levels of "dd": far past PATH_MAX, with a file every 100 levels.
    tree.deepChain("deep", 2600, "dd", 100);
    const Lines lines = search(tree.root(), "*.pas");

    // Every file is listed, in order of depth.
    ASSERT_EQ(lines.size(), 26u);
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].ends_with('/' + std::to_string(100 * (i + 1)) + ".pas")) << i;
    EXPECT_GT(lines.back().size(), 3u * 2600);
}

// Lines, and reports of what could not be read, in walk order.
class ReportingSink final : public ResultSink {
public:
    void append(std::string_view line) override { lines.emplace_back(line); }
    void skipped(const SkippedDirectory& directory) override
    {
        lines.push_back("cannot read " + std::string(directory.path) + ": " + directory.reason.message());
    }
    Lines lines;
};

TEST(RealTree, UnreadableDirectoriesAreSkippedAndReported)
{
    TestTree tree;
    tree.file("open/seen.pas");
    tree.file("closed/unseen.pas");
    tree.file("z/last.pas");
    ::chmod(tree.path("closed").c_str(), 0);

    // The superuser reads anything, so the search runs as "nobody" then.
    const auto output = testing::runAsNobody([&] {
        auto enumeration = platform::newNativeEnumeration();
        ReportingSink sink;
        FileSearch(*enumeration, sink, "*.pas", platform::kPosixPathRules).SearchDirectory(tree.root());
        std::string joined;
        for (const auto& line : sink.lines)
            joined += line + "\n";
        return joined;
    });
    ASSERT_TRUE(output);
    const std::string r = tree.root();
    Lines lines;
    for (std::size_t start = 0, end; (end = output->find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(output->substr(start, end - start));
    EXPECT_EQ(sorted(lines), sorted({r + "/open/seen.pas", r + "/z/last.pas",
                                     "cannot read " + r + "/closed: " + std::strerror(EACCES)}));
}

}  // namespace
}  // namespace zorvane::search
