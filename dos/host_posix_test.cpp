/*
 * Checks the errno table, the text that travels with a status, and write_all against real pipes
 * and /dev/full. The expected wording and that device tie these tests to a host such as Linux that
 * has them.
 */
#include "host_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "error_codes.h"
#include "error_report.h"
#include "testkit/temp_dir.h"

namespace dos {
namespace {

TEST(ErrnoErrors, BecomeDosErrorNumbers) {
  testkit::TempDir dir;
  struct Case {
    int host_error;
    std::string path;
    int dos;
  } cases[] = {
      {0, "", kOk},
      {ENOENT, "", kFileNotFound},
      {ENOENT, dir / "missing", kFileNotFound},
      {ENOENT, dir / "nodir/missing", kPathNotFound},  // DOS tells the two apart
      {ENOENT, "missing", kFileNotFound},               // a bare name is in "."
      {ENOTDIR, "", kPathNotFound},
      {EMFILE, "", kTooManyOpenFiles},
      {EACCES, "", kAccessDenied},
      {EISDIR, "", kAccessDenied},
      {EBADF, "", kInvalidHandle},
      {ENOSPC, "", kDiskWriteError},
      {EFBIG, "", kDiskWriteError},  // past the file-size limit
      {EROFS, "", kWriteProtected},
      {ENXIO, "", kDriveNotReady},
      {EPIPE, "", kWriteFault},  // the reader went away
      {EIO, "", kGeneralFailure},
      {EOVERFLOW, "", kGeneralFailure},  // no DOS number of its own
  };
  // The path matters for ENOENT alone, so the other rows leave it empty.
  for (auto& c : cases) {
    EXPECT_EQ(error_from_errno(c.host_error, "open", c.path).code(), c.dos) << c.host_error << " " << c.path;
  }
}

TEST(ErrnoErrors, TheCallAndTheHostsWordsTravelWithTheStatus) {
  Status full = error_from_errno(ENOSPC, "fsync");
  EXPECT_EQ(full.host_words(), "No space left on device");
  EXPECT_EQ(full.operation(), "fsync");
  EXPECT_EQ(failure_text(full), "fsync: No space left on device");
  Status success = error_from_errno(0, "fsync");
  EXPECT_TRUE(success.ok());
  EXPECT_EQ(success.host_words(), "") << "a success is no failure to tell";
  EXPECT_EQ(failure_text(success), "");
}

TEST(WriteAll, WritesEveryByteOrSaysWhyNot) {
  // Writing to a pipe without a reader raises SIGPIPE, which by default ends the process; the
  // second pipe below needs the EPIPE error instead.
  ignore_write_signals();
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // More than a pipe holds, so that the writer waits for the reader on the way.
  std::string bytes(1 << 20, 'x');
  // Marks scattered among the equal bytes let the comparison notice pieces that arrive out of
  // place: index 4099 holds 83, index 8198 holds 166.
  for (std::size_t i = 0; i < bytes.size(); i += 4099) bytes[i] = static_cast<char>(i % 251);
  std::string arrived;
  std::thread reader([&] {
    char block[65536];
    ssize_t got;
    while ((got = read(ends[0], block, sizeof block)) > 0) arrived.append(block, static_cast<std::size_t>(got));
  });
  EXPECT_EQ(write_all(ends[1], bytes), kOk);
  // The reader's loop ends when read returns 0, which takes the closing of the write end; a join
  // before it would wait forever.
  close(ends[1]);
  reader.join();
  EXPECT_TRUE(arrived == bytes) << arrived.size() << " of " << bytes.size() << " bytes arrived";

  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  EXPECT_EQ(write_all(ends[1], "x"), kWriteFault);
  close(ends[1]);

  int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  // /dev/full refuses the write with ENOSPC. The empty text after it passes because the loop in
  // write_all does not run.
  EXPECT_EQ(write_all(full, "x"), kDiskWriteError);
  EXPECT_EQ(write_all(full, ""), kOk) << "nothing to write is no failure";
  close(full);
}

}  // namespace
}  // namespace dos
