#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "dos/dosfile.h"

namespace fs = std::filesystem;

namespace {
// Each test works in a fresh temporary directory and goes back where it was.
class DosFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    old_dir_ = fs::current_path();
    char pattern[] = "/tmp/sonoprobe-dosfile-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
  }
  void TearDown() override {
    dos_fcloseall();
    fs::current_path(old_dir_);
    fs::remove_all(dir_);
  }
  static void make_file(const std::string& name, size_t bytes = 3) {
    std::ofstream(name, std::ios::binary) << std::string(bytes, 'x');
  }
  static std::vector<std::string> found(const char* pattern) {
    std::vector<std::string> names;
    ffblk b{};
    for (int r = findfirst(pattern, &b, FA_NORMAL); r == 0; r = findnext(&b)) names.emplace_back(b.ff_name);
    return names;
  }
  fs::path old_dir_, dir_;
};

TEST(DosNames, RulesOfEightDotThree) {
  struct Case { const char* name; bool valid; };
  const Case cases[] = {
      {"curve.gen", true},   {"CURVE.GEN", true},    {"a", true},            {"abcdefgh.ijk", true},
      {"abcdefgh", true},    {"x.y", true},          {"curve.", true},       {"12345678.123", true},
      {"~1.$$$", true},      {"a-b_c!.gen", true},   {"a-.gen", true},       {"a.-", true},
      {"-pbklsb.pcx", false}, {"-x", false},         {"-", false},           {"--", false},
      {"", false},           {".gen", false},        {"abcdefghi", false},   {"abcdefghi.gen", false},
      {"curve.genx", false}, {"curve.gen.gen", false}, {"a..b", false},      {"dir/a.gen", false},
      {"dir\\a.gen", false}, {"c:a.gen", false},     {"a b.gen", false},     {"a*.gen", false},
      {"a?.gen", false},     {"a<b", false},         {"a>b", false},         {"a|b", false},
      {"a+b", false},        {"a=b", false},         {"a;b", false},         {"a,b", false},
      {"a[b", false},        {"a]b", false},         {"a\"b", false},        {"a\tb", false},
      {"a\x01", false},      {".", false},           {"..", false},          {"a..", false},          {"a\x7f", false},
  };
  for (const Case& c : cases) EXPECT_EQ(dos_name_valid(c.name), c.valid) << "'" << c.name << "'";
}

TEST_F(DosFiles, WriteThenReadBackBlocksAndBytes) {
  DosFile* f = dos_fopen("data.bin", "wb");
  ASSERT_NE(f, nullptr);
  const unsigned char header[] = {0x00, 0x1A, 0x01, 0x00};
  EXPECT_EQ(dos_fwrite(header, 2, 2, f), 2u);
  EXPECT_EQ(dos_fputc(0xFF, f), 0xFF);
  EXPECT_EQ(dos_fclose(f), 0);
  EXPECT_EQ(fs::file_size("data.bin"), 5u);

  f = dos_fopen("data.bin", "rb");
  ASSERT_NE(f, nullptr);
  unsigned char back[8] = {};
  EXPECT_EQ(dos_fread(back, 1, 8, f), 5u) << "a short file reads as far as it goes";
  EXPECT_EQ(back[1], 0x1A);
  EXPECT_EQ(back[4], 0xFF);
  EXPECT_EQ(dos_fclose(f), 0);
}

TEST_F(DosFiles, NamesBreakingTheRulesAreRefused) {
  for (const char* name : {"curve.gen.gen", "toolongname.gen", "a b", "sub/x.gen", "x.jpeg"}) {
    errno = 0;
    EXPECT_EQ(dos_fopen(name, "wb"), nullptr) << name;
    EXPECT_EQ(errno, EINVAL) << name;
  }
  EXPECT_TRUE(fs::is_empty(".")) << "nothing was created";
}

TEST_F(DosFiles, OnlyBinaryReadAndWriteModes) {
  make_file("a.gen");
  for (const char* mode : {"r", "w", "a", "r+b", "wt", ""}) EXPECT_EQ(dos_fopen("a.gen", mode), nullptr) << mode;
}

TEST_F(DosFiles, MissingFileForReadingIsNotFound) {
  errno = 0;
  EXPECT_EQ(dos_fopen("none.gen", "rb"), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(DosFiles, ReadingMatchesNamesWithoutRegardToCase) {
  make_file("curve.gen", 7);
  for (const char* name : {"CURVE.GEN", "Curve.Gen", "curve.gen", "CURVE.GEN."}) {
    DosFile* f = dos_fopen(name, "rb");
    ASSERT_NE(f, nullptr) << name;
    dos_fclose(f);
  }
}

TEST_F(DosFiles, NewFilesAreCreatedInLowerCase) {
  DosFile* f = dos_fopen("CURVE.GEN", "wb");
  ASSERT_NE(f, nullptr);
  dos_fclose(f);
  EXPECT_TRUE(fs::exists("curve.gen"));
  EXPECT_FALSE(fs::exists("CURVE.GEN"));
}

TEST_F(DosFiles, WritingAnExistingNameInAnotherCaseReplacesThatFile) {
  make_file("Graph.PCX", 100);
  DosFile* f = dos_fopen("GRAPH.PCX", "wb");
  ASSERT_NE(f, nullptr);
  dos_fputc('z', f);
  dos_fclose(f);
  EXPECT_EQ(fs::file_size("Graph.PCX"), 1u);
  EXPECT_FALSE(fs::exists("graph.pcx"));
}

TEST_F(DosFiles, OpenInDirectoryFromASetting) {
  fs::create_directory("bitmaps");
  make_file("bitmaps/Logo.BMP", 10);
  DosFile* f = dos_fopen_in("bitmaps", "logo.bmp", "rb");
  ASSERT_NE(f, nullptr);
  dos_fclose(f);
  EXPECT_EQ(dos_fopen_in("bitmaps/", "LOGO.BMP", "rb") != nullptr, true);
  EXPECT_EQ(dos_fopen_in("bitmaps", "../x.bmp", "rb"), nullptr) << "the name still follows the rules";
  EXPECT_EQ(dos_fopen_in("", "logo.bmp", "rb"), nullptr) << "an empty directory is the current one";
}

TEST_F(DosFiles, CloseAllClosesEveryOpenFile) {
  make_file("a.gen");
  dos_fopen("a.gen", "rb");
  dos_fopen("a.gen", "rb");
  dos_fopen("b.gen", "wb");
  EXPECT_EQ(dos_fcloseall(), 3);
  EXPECT_EQ(dos_fcloseall(), 0);
}

TEST_F(DosFiles, ClosingAFileTwiceFails) {
  DosFile* f = dos_fopen("a.gen", "wb");
  ASSERT_EQ(dos_fclose(f), 0);
  EXPECT_EQ(dos_fclose(f), -1);
  EXPECT_EQ(dos_fclose(nullptr), -1);
}

TEST_F(DosFiles, FullDiskWriteIsReportedAtClose) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  fs::create_directory("d");
  fs::create_symlink("/dev/full", "d/full.gen");
  DosFile* f = dos_fopen_in("d", "full.gen", "wb");
  if (!f) GTEST_SKIP() << "the symlink is not a regular file here";
  char block[8192] = {};
  dos_fwrite(block, 1, sizeof block, f);
  EXPECT_EQ(dos_fclose(f), -1);
}

TEST_F(DosFiles, ReplaceTakesTheTargetsOwnSpellingAndRemoveFindsAnyCase) {
  make_file("new.tmp", 5);
  make_file("Curve.GEN", 9);
  ASSERT_EQ(dos_replace("NEW.TMP", "curve.gen"), 0);
  EXPECT_EQ(fs::file_size("Curve.GEN"), 5u) << "the old file is replaced under its own name";
  EXPECT_FALSE(fs::exists("curve.gen"));
  EXPECT_FALSE(fs::exists("new.tmp"));

  make_file("a.tmp", 2);
  ASSERT_EQ(dos_replace("a.tmp", "FRESH.GEN"), 0);
  EXPECT_TRUE(fs::exists("fresh.gen")) << "a new name is spelt in lower case";

  EXPECT_EQ(dos_replace("gone.tmp", "x.gen"), -1);
  EXPECT_EQ(dos_replace("fresh.gen", "x.gen.gen"), -1) << "the target follows the rules";
  EXPECT_TRUE(fs::exists("fresh.gen"));

  EXPECT_EQ(dos_remove("CURVE.gen"), 0);
  EXPECT_FALSE(fs::exists("Curve.GEN"));
  EXPECT_EQ(dos_remove("curve.gen"), -1);
  EXPECT_EQ(dos_remove("../x"), -1);
}

TEST_F(DosFiles, SearchPatternsFollowDosWildcards) {
  for (const char* n : {"curve.gen", "B.GEN", "a.gen", "ab.gen", "abc.gen", "notes.txt", "readme",
                        "curve.gen.gen", "longfilename.gen", "x.genx", "has space.gen"})
    make_file(n);
  fs::create_directory("dir.gen");
  struct Case { const char* pattern; std::vector<std::string> names; };
  const Case cases[] = {
      {"*.gen", {"a.gen", "ab.gen", "abc.gen", "B.GEN", "curve.gen"}},
      {"*.GEN", {"a.gen", "ab.gen", "abc.gen", "B.GEN", "curve.gen"}},
      {"a?.gen", {"a.gen", "ab.gen"}},
      {"??.gen", {"a.gen", "ab.gen", "B.GEN"}},
      {"a*.gen", {"a.gen", "ab.gen", "abc.gen"}},
      {"a*x.gen", {"a.gen", "ab.gen", "abc.gen"}},   // after '*' the field is filled
      {"*", {"readme"}},                             // no extension only
      {"*.", {"readme"}},
      {"*.*", {"a.gen", "ab.gen", "abc.gen", "B.GEN", "curve.gen", "notes.txt", "readme"}},
      {"*.t?t", {"notes.txt"}},
      {"curve.gen", {"curve.gen"}},
      {"CURVE.GEN", {"curve.gen"}},
      {"*.pcx", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(found(c.pattern), c.names) << "pattern " << c.pattern;
}

TEST_F(DosFiles, SearchFillsSizeAndAttribute) {
  make_file("curve.gen", 7012);
  ffblk b{};
  ASSERT_EQ(findfirst("*.gen", &b, FA_NORMAL), 0);
  EXPECT_STREQ(b.ff_name, "curve.gen");
  EXPECT_EQ(b.ff_fsize, 7012);
  EXPECT_NE(b.ff_fdate, 0u);
  EXPECT_EQ(findnext(&b), -1);
  EXPECT_EQ(findnext(&b), -1) << "stays at the end";
}

TEST_F(DosFiles, SearchOfAnEmptyDirectoryFindsNothing) {
  ffblk b{};
  errno = 0;
  EXPECT_EQ(findfirst("*.gen", &b, FA_NORMAL), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(DosFiles, BadPatternsFindNothing) {
  make_file("a.gen");
  for (const char* p : {"", "a.b.c", "sub/*.gen", "*.gen with a long tail"}) EXPECT_TRUE(found(p).empty()) << p;
}

TEST_F(DosFiles, NamesDifferingOnlyInCaseAreBothListed) {
  make_file("a.gen");
  make_file("A.GEN");
  std::vector<std::string> names = found("*.gen");
  EXPECT_EQ(names, (std::vector<std::string>{"A.GEN", "a.gen"}));
}

TEST(DosEnvironment, GetenvReadsTheEnvironment) {
  ::setenv("SONOPROBE_TEST_BMP", "/tmp/bitmaps", 1);
  EXPECT_STREQ(dos_getenv("SONOPROBE_TEST_BMP"), "/tmp/bitmaps");
  ::unsetenv("SONOPROBE_TEST_BMP");
  EXPECT_EQ(dos_getenv("SONOPROBE_TEST_BMP"), nullptr);
}
}  // namespace
