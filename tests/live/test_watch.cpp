// test_watch.cpp — file stamps notice edits, creation and removal; the include scan.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/test_support.h"
#include "tools/live/watch.h"

namespace {

TEST(Watch, NoticesEditsCreationAndRemoval) {
    const std::string dir = zt::scratch_dir();
    const std::string kept = dir + "/kept", edited = dir + "/edited", added = dir + "/added", gone = dir + "/gone";
    zt::write_file(kept, "a");
    zt::write_file(edited, "a");
    zt::write_file(gone, "a");
    const std::vector<FileStamp> before = stamp_files({kept, edited, added, gone});
    EXPECT_TRUE(changed_files(before).empty());

    zt::write_file(edited, "ab");  // same second as the first write: the size tells
    zt::write_file(added, "x");
    std::remove(gone.c_str());
    EXPECT_EQ(changed_files(before), (std::vector<std::string>{edited, added, gone}));
}

TEST(Watch, FollowsIncludesOnceEach) {
    const std::string dir = zt::scratch_dir();
    const std::string main = dir + "/main", a = dir + "/a", b = dir + "/b", missing = dir + "/missing";
    // CR LF endings, an include cycle back to main, a repeated include, a tab separator, a
    // comment and an include with a wrong argument count (the reader rejects it: not a file).
    zt::write_file(main, "# include " + dir + "/nope\r\ninclude " + a + "\r\ninst tunnel 0 1s\r\ninclude\t" + b +
                             "\r\ninclude " + a + "\r\ninclude x y\r\n");
    zt::write_file(a, "include " + main + "\ninclude " + missing);  // last line without a line end
    zt::write_file(b, "flash r1g1b1 2s 500\n");
    EXPECT_EQ(script_files(main), (std::vector<std::string>{main, a, missing, b}));
}

TEST(Watch, AMissingScriptIsStillWatched) {
    const std::string path = zt::scratch_dir() + "/later";
    EXPECT_EQ(script_files(path), std::vector<std::string>{path});
    const FileStamp s = stamp_file(path);
    EXPECT_FALSE(s.exists);
}

TEST(Watch, AnIncludedFolderIsListedAndNotRead) {
    const std::string dir = zt::scratch_dir();
    const std::string main = dir + "/main";
    zt::write_file(main, "include " + dir + "\n");
    EXPECT_EQ(script_files(main), (std::vector<std::string>{main, dir}));
}

}  // namespace
