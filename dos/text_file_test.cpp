/*
 * Checks the text readers and the writer against real files. The reading tests write raw bytes to
 * a temporary directory, read them back and compare the result with a table of expected pieces.
 * The failure tests use Linux device and process files that open normally but fail on the read or
 * write itself, so the error has to travel through the buffering code.
 */
#include "text_file.h"

#include <gtest/gtest.h>

#include "error_codes.h"
#include "testkit/temp_dir.h"

namespace dos {
namespace {

using testkit::visible;

// Collects every chunk until read_chunk returns false, then checks that the end of the file, not
// an error, stopped it.
std::vector<std::string> chunks_of(const std::string& bytes, std::size_t max) {
  testkit::TempDir dir;
  testkit::write_file(dir / "f", bytes);
  File file;
  EXPECT_EQ(file.open(dir / "f", OpenMode::read), kOk);
  TextReader reader(file);
  std::vector<std::string> chunks;
  std::string chunk;
  while (reader.read_chunk(chunk, max)) chunks.push_back(chunk);
  EXPECT_EQ(reader.error(), kOk);
  return chunks;
}

TEST(TextReader, ReadsChunksAsDosTextMode) {
  // A line end counts as one character towards the limit. With a limit of 3, "abcdef" and CR LF
  // give "abc", "def" and a chunk holding only the line end; 78 characters and their line end just
  // fit in 79.
  struct Case {
    std::string bytes;
    std::size_t max;
    std::vector<std::string> chunks;
  } cases[] = {
      {"", 79, {}},
      {"one\r\ntwo\r\n", 79, {"one\n", "two\n"}},
      {"unix\nline", 79, {"unix\n", "line"}},
      {"lone\rcr\r\n", 79, {"lone\rcr\n"}},
      {"end\r", 79, {"end\r"}},
      {"\r\n\r\n", 79, {"\n", "\n"}},
      {"body\x1a" "after\r\n", 79, {"body"}},
      {"cr\r\x1a", 79, {"cr\r"}},
      {"abcdef\r\n", 3, {"abc", "def", "\n"}},
      {"ab\r\ncd", 3, {"ab\n", "cd"}},
      {std::string(78, 'x') + "\r\n", 79, {std::string(78, 'x') + "\n"}},
      {std::string(79, 'x') + "\r\n", 79, {std::string(79, 'x'), "\n"}},
      {std::string(80, 'x') + "\r\n", 79, {std::string(79, 'x'), "x\n"}},
  };
  for (auto& c : cases) EXPECT_EQ(chunks_of(c.bytes, c.max), c.chunks) << visible(c.bytes);
}

TEST(TextReader, ACrLfAcrossTheReadBlockIsOneLineEnd) {
  // The 65535 characters put the CR in the last byte of the first 64 KB block and the LF in the
  // first byte of the second.
  std::string bytes = std::string(64 * 1024 - 1, 'x') + "\r\nnext\r\n";
  // The limit is above the line's length, so only a line end can split the chunks.
  auto chunks = chunks_of(bytes, 100000);
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0].back(), '\n');
  EXPECT_EQ(chunks[0].size(), 64u * 1024);
  EXPECT_EQ(chunks[1], "next\n");
}

TEST(TextReader, AReadErrorEndsReadingWithItsNumber) {
  File file;
  // The file opens, but nothing is mapped at address 0, where reading starts, so the read fails.
  ASSERT_EQ(file.open("/proc/self/mem", OpenMode::read), kOk);
  TextReader reader(file);
  std::string chunk;
  EXPECT_FALSE(reader.read_chunk(chunk, 79));
  EXPECT_EQ(reader.error(), kGeneralFailure);
}

// The 300-character case fills the limit before any CR is seen and is cut at 255.
TEST(FirstLine, UpToTheFirstCrAtMost255CharactersLfIsOrdinary) {
  struct Case {
    std::string bytes, line;
  } cases[] = {
      {"", ""},
      {"\r\nsecond", ""},
      {"secret\r\nsecond\r\n", "secret"},
      {"a\nb\rc", "a\nb"},
      {"stop\x1a" "more", "stop"},
      {"no line end", "no line end"},
      {std::string(300, 'p') + "\r\n", std::string(255, 'p')},
  };
  for (auto& c : cases) {
    testkit::TempDir dir;
    testkit::write_file(dir / "f", c.bytes);
    File file;
    ASSERT_EQ(file.open(dir / "f", OpenMode::read), kOk);
    Result<std::string> line = read_first_line(file);
    ASSERT_TRUE(line.ok()) << failure_text(line.status());
    EXPECT_EQ(*line, c.line) << visible(c.bytes);
  }
}

TEST(FirstLine, ErrorsAreReturned) {
  File file;
  // The file was never opened; its own error comes back unchanged.
  EXPECT_EQ(read_first_line(file), kFileNotOpen);
  ASSERT_EQ(file.open("/proc/self/mem", OpenMode::read), kOk);
  Result<std::string> line = read_first_line(file);
  EXPECT_EQ(line, kGeneralFailure);
  EXPECT_EQ(failure_text(line.status()), "read: Input/output error");
}

TEST(TextWriter, EveryLineEndIsCrLfAndTheFirstErrorIsKept) {
  testkit::TempDir dir;
  File file;
  ASSERT_EQ(file.open(dir / "out", OpenMode::create), kOk);
  {
    // The inner block destroys the writer before the file is closed, since its destructor writes
    // out what is left.
    TextWriter writer(file);
    writer.write("SP ONE < CALL\nlone\rcr\n");
    writer.write("tail");
    EXPECT_EQ(writer.flush(), kOk);
  }
  ASSERT_EQ(file.close(), kOk);
  EXPECT_EQ(testkit::read_file(dir / "out"), "SP ONE < CALL\r\nlone\rcr\r\ntail");

  File full;
  // This device accepts the open but refuses every write as if the disk were full.
  ASSERT_EQ(full.open("/dev/full", OpenMode::append), kOk);
  TextWriter writer(full);
  writer.write("x\n");
  EXPECT_EQ(writer.flush(), kDiskWriteError);
  // This text is not attempted; the flush returns the error kept from the first one.
  writer.write("more");
  EXPECT_EQ(writer.flush(), kDiskWriteError);
  EXPECT_EQ(writer.error(), kDiskWriteError);
}

}  // namespace
}  // namespace dos
