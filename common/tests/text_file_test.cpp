#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "common/counted_list_file.h"
#include "common/text_file.h"

namespace peltrix {
namespace {

TEST(LeadingNumber, TakesTheLongestLeadingNumber) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"8.375209 (Nier 1938)", 8.375209}, {" 3", 3},        {"3", 3},          {"  -2.5e3xyz", -2500},
      {"1 2 3", 123},                      {"abc", 0},       {"", 0},           {".5", 0.5},
      {"1e", 1},                           {"2.5E-2 rest", 0.025}, {"+7", 7},  {"1,5", 1},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(leadingNumber(c.text), c.value) << c.text;
}

TEST(PrintNumber, LeadsWithTheSignPosition) {
  EXPECT_EQ(printNumber(3), " 3");
  EXPECT_EQ(printNumber(-2.5), "-2.5");
  EXPECT_EQ(printNumber(8.375209), " 8.375209");
  EXPECT_EQ(leadingNumber(printNumber(0.1)), 0.1);
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  EXPECT_EQ(roundHalfEven(3.5), 4);
  EXPECT_EQ(roundHalfEven(2.5), 2);
  EXPECT_EQ(roundHalfEven(2.4), 2);
}

class CountedListTest : public ::testing::Test {
 protected:
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("peltrix_counted_list_test_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + std::to_string(::getpid()));
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path write(const std::string& name, const std::string& content) {
    auto p = dir / name;
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
};

TEST_F(CountedListTest, CountWithOrWithoutLeadingBlankReadsAlike) {
  auto a = readCountedList(write("a.txt", " 3\nQ1\nQ2\nQ3\n"));
  auto b = readCountedList(write("b.txt", "3\r\nQ1\r\nQ2\r\nQ3\r\n"));
  EXPECT_EQ(a.items, (std::vector<std::string>{"Q1", "Q2", "Q3"}));
  EXPECT_EQ(a.items, b.items);
}

TEST_F(CountedListTest, BoundsShortFilesAndMissingFiles) {
  std::string sixty = "60\n";
  for (int i = 1; i <= 60; ++i) sixty += "item" + std::to_string(i) + "\n";
  auto bounded = readCountedList(write("sixty.txt", sixty), 50);
  ASSERT_EQ(bounded.items.size(), 50u);
  EXPECT_EQ(bounded.items.back(), "item50");
  EXPECT_EQ(bounded.count, 60u);

  auto shortFile = readCountedList(write("short.txt", "4\nA\nB\n"));
  EXPECT_EQ(shortFile.items, (std::vector<std::string>{"A", "B", "", ""}));

  auto extra = readCountedList(write("extra.txt", "1\nA\nB\n"));
  EXPECT_EQ(extra.items, (std::vector<std::string>{"A"}));

  auto missing = readCountedList(dir / "none.txt");
  EXPECT_FALSE(missing.found);
  EXPECT_TRUE(missing.items.empty());
  auto empty = readCountedList(write("empty.txt", ""));
  EXPECT_FALSE(empty.found);
}

TEST_F(CountedListTest, MostRecentFirstRewrite) {
  auto p = dir / "QCforElement.txt";
  writeCountedListMostRecentFirst(p, {"Q1", "Q2", "Q3"}, "Q3");
  auto list = readCountedList(p);
  EXPECT_EQ(list.count, 3u);
  EXPECT_EQ(list.items, (std::vector<std::string>{"Q3", "Q1", "Q2"}));
  std::ifstream in(p);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, " 3");
  // The chosen item already first keeps the order of the others.
  EXPECT_EQ(mostRecentFirst({"A", "B", "C"}, "A"), (std::vector<std::string>{"A", "B", "C"}));
  // Nothing but the list stays in the folder.
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 1);
}

// Two programs rewriting one list at once: each rewrite is whole, and the file
// is one of them, never a mixture.
TEST_F(CountedListTest, RewritesAtOnceNeverMix) {
  const auto p = dir / "SampleType.txt";
  const std::vector<std::string> a(2000, "Silicate"), b(2000, "Zircon");
  std::thread t1([&] {
    for (int i = 0; i < 50; ++i) writeCountedListMostRecentFirst(p, a, "first");
  });
  std::thread t2([&] {
    for (int i = 0; i < 50; ++i) writeCountedListMostRecentFirst(p, b, "first");
  });
  t1.join();
  t2.join();
  const auto list = readCountedList(p);
  ASSERT_EQ(list.count, 2000u);
  ASSERT_EQ(list.items.size(), 2000u);
  EXPECT_EQ(list.items[0], "first");
  const std::string kind = list.items[1];
  EXPECT_TRUE(kind == "Silicate" || kind == "Zircon") << kind;
  for (std::size_t i = 1; i < list.items.size(); ++i) ASSERT_EQ(list.items[i], kind) << i;
}

}  // namespace
}  // namespace peltrix
