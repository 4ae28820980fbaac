#include "io/c_stream.h"

#include <gtest/gtest.h>

#include "io/stream_factory.h"
#include "support/temp_folder.h"
#include "support/wine.h"

namespace kelvara {
namespace {

namespace fs = std::filesystem;

using FileStreamTest = testing::TempFolderTest;

// Every line a stream gives until it reports its end, the first always.
std::vector<Text> AllLines(TStream& stream) {
  std::vector<Text> lines;
  do {
    lines.push_back(stream.ReadLine());
  } while (!stream.Eof());
  return lines;
}

struct LineCase {
  std::string bytes;
  std::vector<Text> lines;
};

const LineCase kLineCases[] = {
    {"a\r\n\r\nb", {u"a", u"", u"b"}},         {std::string("x\0y", 3), {u"x", u"y"}},
    {"last without LF", {u"last without LF"}}, {"a\rb\r\r\n", {u"ab"}},
    {"\xC3\xA9\n", {Text{0xC3, 0xA9}}},        {"", {u""}},
};

TEST_F(FileStreamTest, ReadLineCases) {
  for (const LineCase& c : kLineCases) {
    Put("lines", c.bytes);
    auto stream = OpenResourceForReading(At("lines"));
    ASSERT_TRUE(stream);
    EXPECT_EQ(AllLines(*stream), c.lines) << c.bytes;
    EXPECT_EQ(stream->ReadLine(), u"");  // past the end
  }
}

TEST_F(FileStreamTest, LongLineHasNoLimit) {
  const std::string long_line(100000, 'q');
  Put("long", long_line + "\nz");
  auto stream = OpenResourceForReading(At("long"));
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->ReadLine(), TextFromBytes(long_line));
  EXPECT_EQ(stream->ReadLine(), u"z");
}

TEST_F(FileStreamTest, WriteLineLowBitsThenCrLf) {
  {
    auto stream = OpenResourceForWriting(At("out"));
    ASSERT_TRUE(stream);
    EXPECT_TRUE(stream->WriteLine(u"\u00E9\u20AC"));
    EXPECT_TRUE(stream->WriteLine(u""));
  }  // released without Close: closed and flushed
  EXPECT_EQ(Get("out"), "\xE9\xAC\r\n\r\n");
}

TEST_F(FileStreamTest, WriteModeEmptiesAtOnce) {
  Put("page", "old content");
  auto stream = OpenSeekableForWriting(At("page"));
  ASSERT_TRUE(stream);
  EXPECT_EQ(Get("page"), "");
  EXPECT_EQ(stream->Size(), 0);
}

TEST_F(FileStreamTest, ReadWriteAppendsAfterTheLastByte) {
  Put("keywords", "one|x\r\ntwo");
  auto stream = OpenSeekable(At("keywords"), true, true);
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->Pos(), 0);
  EXPECT_EQ(stream->Size(), 10);
  EXPECT_EQ(stream->Seek(stream->Size()), 10);
  EXPECT_TRUE(stream->WriteLine(u"three"));
  EXPECT_EQ(stream->Size(), 17);
  EXPECT_TRUE(stream->Close());
  EXPECT_TRUE(stream->Eof());
  EXPECT_EQ(Get("keywords"), "one|x\r\ntwothree\r\n");
}

// A failed open gives no stream in either form; the form with the stream's
// pointer says why, and leaves none there.
TEST_F(FileStreamTest, FailedOpensGiveNoStreamAndTheirReason) {
  fs::create_directory(dir_ / "folder");
  Put("present", "P");
  struct Case {
    Text url;
    bool readable, writeable;
    Status why;
  };
  const Case cases[] = {
      {At("missing"), true, true, Status::FileError(ENOENT)},  // "r+b" never creates
      {At("missing"), true, false, Status::FileError(ENOENT)},
      {At("no/such/folder/file"), false, true, Status::FileError(ENOENT)},
      {At("folder"), true, false, Status::FileError(EISDIR)},
      {At("folder"), false, true, Status::FileError(EISDIR)},
      {u"", true, false, Status::NoStream()},
      {u"gopher::host/x", true, false, Status::NoStream()},  // no handler
  };
  for (const Case& c : cases) {
    const std::string name = BytesFromText(c.url);
    std::unique_ptr<TStream> stream = OpenResourceForReading(At("present"));
    ASSERT_TRUE(stream);
    EXPECT_EQ(OpenResource(c.url, c.readable, c.writeable, &stream), c.why) << name;
    EXPECT_FALSE(stream) << name;
    EXPECT_EQ(OpenSeekable(c.url, c.readable, c.writeable, &stream), c.why) << name;
    EXPECT_FALSE(OpenResource(c.url, c.readable, c.writeable)) << name;
    EXPECT_FALSE(OpenSeekable(c.url, c.readable, c.writeable)) << name;
  }
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
}

TEST_F(FileStreamTest, BackslashesBecomeSlashes) {
  fs::create_directories(dir_ / "html");
  Put("html/template.html", "T");
  auto stream = OpenSeekableForReading(At("html") + u"\\template.html");
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->ReadByte(), 'T');
}

TEST_F(FileStreamTest, ReadBytesPastTheEndRaises) {
  Put("one", "A");
  auto stream = OpenSeekableForReading(At("one"));
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->ReadByte(), 'A');
  EXPECT_TRUE(stream->Eof());
  EXPECT_THROW(stream->ReadByte(), TStreamReadException);
}

TEST_F(FileStreamTest, WriteBytesOnAReadOnlyStreamRaises) {
  Put("ro", "A");
  auto stream = OpenSeekableForReading(At("ro"));
  ASSERT_TRUE(stream);
  EXPECT_THROW(stream->WriteBytes("x", 1), TStreamWriteException);
}

// A device that takes no byte: a stream's write fails with the device's
// reason.
TEST_F(FileStreamTest, AFullDeviceGivesItsError) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  auto stream = OpenSeekableForWriting(u"/dev/full");
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->status(), Status());
  // Whether the line's write or the close meets the device first depends on
  // the C library's buffer; the close reports either.
  static_cast<void>(stream->WriteLine(Text(10000, u'y')));
  EXPECT_FALSE(stream->Close());
  EXPECT_EQ(stream->status(), Status::FileError(ENOSPC));
}

// A read that fails (as /proc/self/mem does at address 0) keeps its
// reason; a read at the end of the data is no failure.
TEST_F(FileStreamTest, AFailedReadGivesItsReason) {
  Put("one", "A");
  char buffer[16];
  auto file = OpenSeekableForReading(At("one"));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Read(buffer, sizeof buffer), 1);
  EXPECT_EQ(file->Read(buffer, sizeof buffer), 0);
  EXPECT_EQ(file->status(), Status());
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem here";
  auto memory = OpenSeekableForReading(u"/proc/self/mem");
  ASSERT_TRUE(memory);
  EXPECT_EQ(memory->Read(buffer, sizeof buffer), 0);
  // Linux answers EIO; Wine, reading the file for a Windows program, EINVAL.
  EXPECT_EQ(memory->status(), Status::FileError(testing::RunsUnderWine() ? EINVAL : EIO));
}

// A handler of the tests' own: it serves "test" and counts the requests.
class CountingFactory : public TStreamFactory {
 public:
  std::unique_ptr<TStream> CreateStream(TextView url, TextView protocol, TextView path, bool,
                                        bool) override {
    urls.emplace_back(url);
    paths.emplace_back(path);
    if (protocol != u"test") return nullptr;
    return TCStream::OpenFile(path, true, false);
  }
  std::vector<Text> urls;
  std::vector<Text> paths;
};

TEST_F(FileStreamTest, ProtocolsGoToTheHandlerChainLowerCased) {
  Put("served", "via handler");
  CountingFactory factory;
  auto stream = OpenResourceForReading(u"TeSt::" + At("served"));
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->ReadLine(), u"via handler");
  EXPECT_FALSE(OpenResourceForReading(u"other::x::y"));
  ASSERT_EQ(factory.paths.size(), 2u);
  EXPECT_EQ(factory.paths[1], u"x::y");  // split at the first "::"
  EXPECT_EQ(factory.urls[1], u"other::x::y");
}

}  // namespace
}  // namespace kelvara
