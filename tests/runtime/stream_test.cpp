/*
 * Runs one shared script of writes, reads and seeks against the in-memory stream and the file
 * stream, so both must give the same results. It then checks that the file stream keeps what was
 * written once it is closed, and that failing to open a file names the path in the error.
 */
#include "runtime/stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

namespace kwz {
namespace {

// Both kinds of stream must behave alike: read, write, seek, size.
void ExerciseStream(Stream& s) {
  const std::string text = "0123456789";
  EXPECT_EQ(s.Write(text.data(), 10), 10);
  EXPECT_EQ(s.Size(), 10);
  EXPECT_EQ(s.Position(), 10);
  // Seeking four back from the end of 10 bytes lands on 6, so the next read of 8 only gets the
  // last 4.
  EXPECT_EQ(s.Seek(-4, SeekOrigin::End), 6);
  char buffer[8] = {};
  EXPECT_EQ(s.Read(buffer, 8), 4) << "a read stops at the end";
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(s.Read(buffer, 8), 0);
  EXPECT_EQ(s.Seek(2, SeekOrigin::Begin), 2);
  // Overwrites positions 2 and 3, so the content becomes 01ab456789 and the position moves to 4.
  // The seek back by one then lands on 3, the b.
  EXPECT_EQ(s.Write("ab", 2), 2);  // a write right after a read
  EXPECT_EQ(s.Seek(-1, SeekOrigin::Current), 3);
  EXPECT_EQ(s.Read(buffer, 3), 3);
  EXPECT_EQ(std::string(buffer, 3), "b45");
  // Seeking past the end returns the new position without error. Only a negative absolute position
  // throws.
  EXPECT_EQ(s.Seek(20, SeekOrigin::Begin), 20);
  EXPECT_EQ(s.Read(buffer, 1), 0) << "nothing past the end";
  EXPECT_THROW(s.Seek(-1, SeekOrigin::Begin), EStreamError);
}

TEST(Stream, MemoryStream) {
  MemoryStream s;
  ExerciseStream(s);
}

TEST(Stream, FileStream) {
  // Other test runs may share the temporary folder.
  const auto name = "kwz_stream_test_" + std::to_string(std::random_device{}()) + ".bin";
  const auto path = (std::filesystem::temp_directory_path() / name).string();
  {
    // The inner scope closes the file before it is reopened for reading.
    FileStream s(path, FileStream::Mode::Create);
    ExerciseStream(s);
  }
  FileStream again(path, FileStream::Mode::Read);
  EXPECT_EQ(again.Size(), 10);
  char buffer[10] = {};
  EXPECT_EQ(again.Read(buffer, 10), 10);
  EXPECT_EQ(std::string(buffer, 10), "01ab456789");
  std::remove(path.c_str());
}

TEST(Stream, MissingFileRaisesWithTheName) {
  try {
    FileStream s("/no/such/dir/kwz.bin", FileStream::Mode::Read);
    FAIL() << "opened a missing file";
  } catch (const EStreamError& e) {
    EXPECT_NE(std::string(e.what()).find("/no/such/dir/kwz.bin"), std::string::npos);
  }
}

}  // namespace
}  // namespace kwz
