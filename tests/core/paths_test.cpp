#include "core/paths.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kelmtor {
namespace {

namespace fs = std::filesystem;

TEST(Paths, BuildTreeUsesTheSourceRootForBoth) {
    test::TempDir dir;
    fs::create_directories(dir / "src/build/bin");
    const auto layout =
        resolve_directories(dir / "src/build/bin/kelmtor", dir / "src", dir / "src/build");
    EXPECT_EQ(layout.app_dir, fs::canonical(dir / "src"));
    EXPECT_EQ(layout.resource_dir, fs::canonical(dir / "src"));
}

TEST(Paths, InstalledProgramKeepsFilesBesideItAndAssetsInShare) {
    test::TempDir dir;
    fs::create_directories(dir / "prefix/bin");
    fs::create_directories(dir / "prefix/share/kelmtor");
    const auto layout =
        resolve_directories(dir / "prefix/bin/kelmtor", dir / "src", dir / "src/build");
    EXPECT_EQ(layout.app_dir, fs::canonical(dir / "prefix/bin"));
    EXPECT_EQ(layout.resource_dir, fs::canonical(dir / "prefix/share/kelmtor"));
}

TEST(Paths, FolderPackageHasEverythingBesideTheExecutable) {
    test::TempDir dir;
    fs::create_directories(dir / "package");
    const auto layout = resolve_directories(dir / "package/kelmtor", dir / "src", dir / "build");
    EXPECT_EQ(layout.app_dir, fs::canonical(dir / "package"));
    EXPECT_EQ(layout.resource_dir, fs::canonical(dir / "package"));
}

TEST(Paths, SiblingFolderWithTheBuildPrefixIsNotTheBuildTree) {
    test::TempDir dir;
    fs::create_directories(dir / "build-installed");
    const auto layout =
        resolve_directories(dir / "build-installed/kelmtor", dir / "src", dir / "build");
    EXPECT_EQ(layout.app_dir, fs::canonical(dir / "build-installed"));
}

TEST(Paths, Utf8RoundTrip) {
    const std::string name = "Bildschirmfotos äöü 画面";
    EXPECT_EQ(utf8_from_path(path_from_utf8(name)), name);
}

}  // namespace
}  // namespace kelmtor
