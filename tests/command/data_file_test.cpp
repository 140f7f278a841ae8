#include "command/data_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace veltrano {
namespace {

namespace fs = std::filesystem;

// Twelve valid lines, each "label = value", for cases that change one of them.
DataLines ValidLines() {
  DataLines lines;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string number = std::to_string(k + 1);
    lines[k].append("p").append(number).append(" = ").append(number);
  }
  return lines;
}

// Twelve lines from the first elements of `texts`, the rest empty.
DataLines Lines(const std::vector<std::string>& texts) {
  DataLines lines;
  for (std::size_t k = 0; k < texts.size(); ++k) lines.at(k) = texts[k];
  return lines;
}

// Joins "k=vk" lines for k = 1..count, each ended by `lineEnd`.
std::string NumberedFile(int count, const std::string& lineEnd) {
  std::string text;
  for (int k = 1; k <= count; ++k) text += std::to_string(k) + "=v" + std::to_string(k) + lineEnd;
  return text;
}

class DataFileTest : public testing::TempDirTest {
 protected:
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(dir / "locked.txt", fs::perms::owner_all, ignored);
    TempDirTest::TearDown();
  }

  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
};

TEST(DataFileValuesTest, ValueIsTextAfterFirstEqualsUpToFirstBlank) {
  struct Row {
    std::string line;
    std::string value;
  };
  const std::vector<Row> rows = {
      {"R = 0.08 cm (thin wire)", "0.08"},
      {"=0.1", "0.1"},
      {"a=b=c", "b=c"},
      {"R = ", ""},
      {"R =", ""},
      {"R = \t0.08", "\t0.08"},
      {"R =    0.08   ", "0.08"},
      {"R = 0.08\t cm", "0.08\t"},
      {"R \t= x", "x"},
  };
  for (const Row& row : rows) {
    for (std::size_t k : {std::size_t{0}, std::size_t{11}}) {
      DataLines lines = ValidLines();
      lines[k] = row.line;
      const auto values = DataFileValues(lines);
      ASSERT_TRUE(values.has_value()) << row.line;
      EXPECT_EQ((*values)[k], row.value) << "line " << k + 1 << ": " << row.line;
    }
  }
}

TEST(DataFileValuesTest, AnyLineWithoutEqualsRejectsTheFile) {
  for (std::size_t k = 0; k < kParameterCount; ++k) {
    for (const std::string text : {"", "R 0.08", "R : 0.08"}) {
      DataLines lines = ValidLines();
      lines[k] = text;
      EXPECT_FALSE(DataFileValues(lines).has_value()) << "line " << k + 1 << ": " << text;
    }
  }
}

TEST(DataFileValuesTest, MessageQuotesThePath) {
  EXPECT_EQ(NotACorrectDataFileMessage("C:\\dies\\my die.txt"), "\"C:\\dies\\my die.txt\" is not a correct data file!");
}

TEST_F(DataFileTest, LinesAreSplitAtLineEnds) {
  struct Row {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;  // the first lines; the others are empty
  };
  const std::vector<Row> rows = {
      {"empty file", "", {}},
      {"no final line end", "a=1\nb=2", {"a=1", "b=2"}},
      {"empty lines kept", "\n\r\na=1\n", {"", "", "a=1"}},
      {"lone CR dropped", "a=\r1\rx\nb=2\r", {"a=1x", "b=2"}},
      {"CR CR LF is one line end", "a=1\r\r\nb=2\r\n", {"a=1", "b=2"}},
      {"LF CR starts the next line with a dropped CR", "a=1\n\rb=2\n", {"a=1", "b=2"}},
      {"Ctrl-Z ends the text, line end still counts", "a=1\x1A junk = 9\r\nb=2\n", {"a=1", "b=2"}},
      {"Ctrl-Z first on a line",
       "\x1A"
       "a=1\nb=2\n",
       {"", "b=2"}},
      {"Ctrl-Z in the last line", "a=1\nb=2\x1A\x1A", {"a=1", "b=2"}},
      {"other bytes pass through", "\x83\xC5=\t\x7F\xFF\n", {"\x83\xC5=\t\x7F\xFF"}},
      {"thirteenth line ignored",
       NumberedFile(14, "\n"),
       {"1=v1", "2=v2", "3=v3", "4=v4", "5=v5", "6=v6", "7=v7", "8=v8", "9=v9", "10=v10", "11=v11", "12=v12"}},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto lines = ReadDataLines(Write("case" + std::to_string(i) + ".txt", rows[i].bytes));
    ASSERT_TRUE(lines.has_value()) << rows[i].what;
    EXPECT_EQ(*lines, Lines(rows[i].lines)) << rows[i].what;
    EXPECT_EQ(DataLinesFromBytes(rows[i].bytes), Lines(rows[i].lines)) << rows[i].what << ", from memory";
  }
}

TEST_F(DataFileTest, CrLfAndLfGiveTheSameValues) {
  const auto crlf = ReadDataLines(Write("crlf.txt", NumberedFile(12, "\r\n")));
  const auto lf = ReadDataLines(Write("lf.txt", NumberedFile(12, "\n")));
  ASSERT_TRUE(crlf && lf);
  EXPECT_EQ(*crlf, *lf);
  const auto values = DataFileValues(*crlf);
  ASSERT_TRUE(values);
  EXPECT_EQ((*values)[0], "v1");
  EXPECT_EQ((*values)[11], "v12");
}

TEST_F(DataFileTest, ShortFilesAreRejectedLongOnesCut) {
  struct Row {
    int lineCount;
    bool accepted;
  };
  for (const Row row : {Row{0, false}, Row{11, false}, Row{12, true}, Row{13, true}, Row{40, true}}) {
    const auto lines = ReadDataLines(Write("n.txt", NumberedFile(row.lineCount, "\r\n")));
    ASSERT_TRUE(lines.has_value()) << row.lineCount;
    const auto values = DataFileValues(*lines);
    EXPECT_EQ(values.has_value(), row.accepted) << row.lineCount << " lines";
    if (values) {
      EXPECT_EQ((*values)[11], "v12");
    }
  }
}

TEST_F(DataFileTest, MissingFileOrDirectoryGivesNothing) {
  EXPECT_FALSE(ReadDataLines((dir / "missing.txt").string()).has_value());
  EXPECT_FALSE(ReadDataLines(dir.string()).has_value());
}

TEST_F(DataFileTest, EndlessSourceIsGivenUpNotReadForever) {
  // A device that never ends its first line.
  EXPECT_FALSE(ReadDataLines("/dev/zero").has_value());
}

TEST_F(DataFileTest, FileWithoutReadPermissionGivesNothing) {
  const std::string locked = Write("locked.txt", NumberedFile(12, "\r\n"));
  const std::string readable = Write("readable.txt", NumberedFile(12, "\r\n"));
  fs::permissions(locked, fs::perms::none);
  fs::permissions(readable, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                           fs::perms::others_exec);
  // As a user whom the permission binds (root reads any file); the readable
  // file beside it shows that the folder is open to that user.
  const int status = testing::AsUnprivileged([&] {
    if (!ReadDataLines(readable).has_value()) return 1;
    return ReadDataLines(locked).has_value() ? 2 : 0;
  });
  EXPECT_EQ(status, 0);
}

TEST_F(DataFileTest, OverLongLineMakesTheFileIncorrectInsteadOfBeingCut) {
  // Cut at the limit, "1.000...0e5" would read as 1.
  const std::string value = "1." + std::string(70000, '0') + "e5";
  for (const auto& [first, correct] :
       {std::pair{"R = " + value, false}, std::pair{"R = " + std::string(kMaxDataLineLength - 4, '1'), true}}) {
    std::string bytes = first + "\r\n" + NumberedFile(11, "\r\n");
    const auto lines = ReadDataLines(Write("long.txt", bytes));
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ((*lines)[1], "1=v1");
    EXPECT_EQ((*lines)[11], "11=v11");
    EXPECT_EQ(DataLinesFromBytes(bytes), *lines);
    EXPECT_EQ(DataFileValues(*lines).has_value(), correct);
    EXPECT_EQ(DataFileProblem(*lines),
              correct ? std::nullopt : std::optional<std::string>("Line 1 is longer than 65536 bytes."));
  }
}

TEST_F(DataFileTest, ReportInputSectionReadsBackWithoutItsFirstTwoLines) {
  // A real report of the default inputs (its labels hold the Shift-JIS byte
  // pairs of the Greek letters): unchanged its first line has no "=".
  const fs::path report = fs::path(__FILE__).parent_path() / ".." / "fixtures" / "reports" / "default.txt";
  const auto unchanged = ReadDataLines(report.string());
  ASSERT_TRUE(unchanged.has_value());
  EXPECT_FALSE(DataFileValues(*unchanged).has_value());

  std::ifstream in(report, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t thirdLine = bytes.find("\r\n", bytes.find("\r\n") + 2) + 2;
  const auto trimmed = ReadDataLines(Write("trimmed.txt", bytes.substr(thirdLine)));
  ASSERT_TRUE(trimmed.has_value());
  const ParameterTexts expected = {"0.05000", "0.30000", "0.15000", "0.15000", "1.5000",  "0.5000",
                                   "2000.00", "100000",  "100",     "10.0000", "10.0000", "0.500"};
  EXPECT_EQ(DataFileValues(*trimmed), expected);
}

TEST(DataFileExamplesTest, ExampleFilesGiveTheirValues) {
  const fs::path examples = fs::path(__FILE__).parent_path() / ".." / ".." / "examples";
  ParameterTexts thick = DefaultParameterTexts();
  thick[0] = "0.08";
  const std::vector<std::pair<std::string, ParameterTexts>> rows = {
      {"default.txt", DefaultParameterTexts()},
      {"thick_wire.txt", thick},
  };
  for (const auto& [name, expected] : rows) {
    const std::string path = (examples / name).string();
    const auto lines = ReadDataLines(path);
    ASSERT_TRUE(lines.has_value()) << path;
    EXPECT_EQ(DataFileValues(*lines), expected) << name;

    // Written as a Windows tool writes it: every line ends with CR LF.
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    int lineEnds = 0;
    for (std::size_t pos = bytes.find("\r\n"); pos != std::string::npos; pos = bytes.find("\r\n", pos + 2)) {
      ++lineEnds;
    }
    EXPECT_EQ(lineEnds, kParameterCount) << name;
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), kParameterCount) << name;
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\r'), kParameterCount) << name;
    EXPECT_TRUE(bytes.ends_with("\r\n")) << name;
  }
}

}  // namespace
}  // namespace veltrano

namespace veltrano {
namespace {

using DataFileWriterTest = testing::CommandLineRunTest;

// What the window saves, the command line and the window read back: the
// same texts, and so the same report as the inputs typed as assignments.
TEST_F(DataFileWriterTest, WrittenFilesReadBackToTheirValuesAndTheirReport) {
  ParameterTexts odd = DefaultParameterTexts();
  odd[0] = "0.04";
  odd[3] = " 0.12 ";  // blanks around: dropped, the number unchanged
  odd[6] = "1.5e3";
  odd[7] = "2e5";
  ParameterTexts unread = odd;
  unread[7] = "\t2e5";  // a tab is part of a value, as the reader keeps it
  unread[8] = "";       // an empty value is a value
  const std::vector<ParameterTexts> rows = {DefaultParameterTexts(), DefaultParameterTexts(','), odd, unread};
  for (const ParameterTexts& texts : rows) {
    const std::string path = PathOf("inputs.txt");
    WriteDataFile(path, texts);
    const std::string bytes = testing::ReadBytes(path);
    EXPECT_EQ(bytes, DataFileText(texts));
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), kParameterCount);
    EXPECT_TRUE(bytes.starts_with("Wire Radius R (cm) = ")) << bytes;
    const std::optional<DataLines> lines = ReadDataLines(path);
    ASSERT_TRUE(lines.has_value());
    ParameterTexts expected = texts;
    expected[3] = texts[3] == " 0.12 " ? "0.12" : texts[3];
    EXPECT_EQ(DataFileValues(*lines), expected);
  }

  // The command line takes lines 1 to 8 of the written file.
  WriteDataFile(PathOf("thin.txt"), odd);
  ASSERT_EQ(Run({"--data", PathOf("thin.txt"), "--output", PathOf("from-file.txt")}), kExitConverged) << err.str();
  ASSERT_EQ(Run({"R=0.04", "R3=0.12", "U=1.5e3", "Pin=2e5", "--output", PathOf("typed.txt")}), kExitConverged)
      << err.str();
  EXPECT_EQ(testing::ReadBytes(PathOf("from-file.txt")), testing::ReadBytes(PathOf("typed.txt")));
}

TEST(DataFileWriterRefusalTest, ValuesThatWouldReadBackAsOthersAreRefused) {
  for (const char* value : {"1 2", "0.5\r\n", "0.5\n9", "0.5\x1A"}) {
    ParameterTexts texts = DefaultParameterTexts();
    texts[4] = value;
    EXPECT_THROW(DataFileText(texts), std::invalid_argument) << value;
  }
}

}  // namespace
}  // namespace veltrano
