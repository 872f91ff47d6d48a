#include "network/CityCatalogue.h"

#include "testing/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(CityCatalogue, ListsRouteFilesAndSkipsDirectories) {
    testsupport::TempDir dir;
    dir.Write("Hue.txt", "");
    dir.Write("Cần Thơ.txt", "");
    dir.Write("Alpha.TXT", "");
    dir.Write("notes.md", "");
    dir.Write("Th\xE0nh.txt", "");
    std::filesystem::create_directory(dir.Path() / "Old.txt");
    std::filesystem::create_directory_symlink(dir.Path() / "Old.txt", dir.Path() / "Link.txt");
    const auto files = BUS::ListCityFiles(dir.Path().string());
    ASSERT_TRUE(files.has_value());
    EXPECT_EQ(*files, (std::vector<CString>{u"Alpha.TXT", u"Cần Thơ.txt", u"Hue.txt",
                                            CString{u'T', u'h', char16_t(0xDCE0), u'n', u'h', u'.',
                                                    u't', u'x', u't'}}));
    EXPECT_FALSE(BUS::ListCityFiles((dir.Path() / "nothing").string()).has_value());
}

} // namespace
