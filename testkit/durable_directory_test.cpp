// The power-loss model on calls written out by hand and on a real trace: what it keeps and
// forgets at a crash, and the calls it refuses to guess about.
#include "durable_directory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace {

using testkit::DirectoryImage;
using testkit::DurableDirectory;
using testkit::FileImage;

// Writes every byte as \x and two digits, "a" as \x61. The unsigned char matters: a negative char
// would be sign-extended to eight digits and no longer fit the buffer.
std::string hex(const std::string& text) {
  std::string escaped;
  char digits[8];
  for (unsigned char c : text) {
    std::snprintf(digits, sizeof digits, "\\x%02x", c);
    escaped += digits;
  }
  return escaped;
}

// Traced lines of a run in `dir`, written as strace writes them.
class Trace {
 public:
  // The canonical path is needed because the model holds its directory that way and compares paths
  // as text. The model is kept by reference and must outlive the Trace.
  explicit Trace(const testkit::TempDir& dir, DurableDirectory& model)
      : dir_(std::filesystem::canonical(dir.path())), model_(model) {}
  std::string at(const std::string& name) const { return hex(dir_ + "/" + name); }
  // Gives a descriptor with its path in angle brackets, as in 3<path>; an empty name stands for
  // the directory itself.
  std::string fd(int number, const std::string& name) const {
    return std::to_string(number) + "<" + (name.empty() ? hex(dir_) : at(name)) + ">";
  }
  // Applies one call, which must be one the model follows.
  void call(const std::string& text) {
    std::string error;
    // The 4242 stands where strace puts the process number in front of each call.
    auto parsed = testkit::parse_system_call("4242 " + text, error);
    // A fatal assertion leaves only this function, so the test that called it runs on after the
    // failure.
    ASSERT_TRUE(parsed) << error << ": " << text;
    bool changed = false;
    ASSERT_TRUE(model_.apply(*parsed, changed, error)) << error << ": " << text;
  }
  // True only if the line parses, the model turns it down and an error is given. A misspelt line
  // thus fails the test instead of passing for a refusal.
  bool refused(const std::string& text) {
    std::string error;
    auto parsed = testkit::parse_system_call("4242 " + text, error);
    bool changed = false;
    return parsed && !model_.apply(*parsed, changed, error) && !error.empty();
  }
  // `flags` as strace prints them: 0x80241 is O_WRONLY|O_CREAT|O_TRUNC|O_CLOEXEC.
  void open(int number, const std::string& name, const std::string& flags) {
    // -100 is AT_FDCWD on Linux, so the name is relative. The model places the file by the path on
    // the returned descriptor.
    call("openat(-100<" + hex(dir_) + ">, \"" + hex(name) + "\", " + flags + ", 0600) = " + fd(number, name));
  }
  void create(int number, const std::string& name) { open(number, name, "0x80241"); }
  // The result equals the length asked for, so the write is always a complete one.
  void write(int number, const std::string& name, const std::string& bytes) {
    call("write(" + fd(number, name) + ", \"" + hex(bytes) + "\", " + std::to_string(bytes.size()) +
         ") = " + std::to_string(bytes.size()));
  }
  void fsync(int number, const std::string& name) { call("fsync(" + fd(number, name) + ") = 0"); }
  // Opens the directory, syncs it and closes it again, which makes names durable but no file's
  // data. The flags are O_DIRECTORY and O_CLOEXEC.
  void sync_directory(int number) {
    call("openat(-100<" + hex(dir_) + ">, \"" + hex(".") + "\", 0x90000) = " + fd(number, ""));
    fsync(number, "");
    call("close(" + fd(number, "") + ") = 0");
  }

 private:
  std::string dir_;
  DurableDirectory& model_;
};

// "(none)" tells a missing file from one that is there but empty, a difference the tests below
// depend on.
std::string data_of(const DirectoryImage& image, const std::string& name) {
  auto found = image.find(name);
  return found == image.end() ? "(none)" : found->second.data;
}

TEST(DurableDirectory, DataAndNamesSurviveACrashOnlyOnceSynced) {
  testkit::TempDir dir;
  testkit::write_file(dir / "OLD", "old");
  DurableDirectory model(dir.path());
  Trace trace(dir, model);

  trace.open(3, "OLD", "0x80441");  // appending
  trace.write(3, "OLD", "+more");
  trace.create(4, "NEW");
  trace.write(4, "NEW", "new");
  EXPECT_EQ(data_of(model.kill_state(), "OLD"), "old+more");
  EXPECT_EQ(data_of(model.kill_state(), "NEW"), "new");
  // Nothing is synced yet, so the durable side still has the file from before the run and no trace
  // of the new one.
  EXPECT_EQ(data_of(model.crash_state(), "OLD"), "old");
  EXPECT_EQ(data_of(model.crash_state(), "NEW"), "(none)");

  trace.fsync(3, "OLD");
  trace.fsync(4, "NEW");
  EXPECT_EQ(data_of(model.crash_state(), "OLD"), "old+more");
  EXPECT_EQ(data_of(model.crash_state(), "NEW"), "(none)") << "a synced file without a synced name";
  trace.sync_directory(5);
  EXPECT_EQ(data_of(model.crash_state(), "NEW"), "new");

  // A name made durable before the data: the file is there, empty.
  trace.create(6, "EMPTY");
  // This file never gets an fsync of its own: the directory's sync settles the name, while the
  // write stays queued.
  trace.write(6, "EMPTY", "lost");
  trace.sync_directory(7);
  EXPECT_EQ(data_of(model.crash_state(), "EMPTY"), "");
}

TEST(DurableDirectory, RenameAndRemovalAreDurableAtTheDirectorysSync) {
  testkit::TempDir dir;
  testkit::write_file(dir / "DEST", "old");
  testkit::write_file(dir / "GONE", "x");
  DurableDirectory model(dir.path());
  Trace trace(dir, model);
  trace.create(3, "TMP");
  trace.write(3, "TMP", "new");
  // The size of 3 is the length of "0x2"; the model takes that many bytes of the value.
  trace.call("fsetxattr(" + trace.fd(3, "TMP") + ", \"" + hex("user.DOSATTRIB") + "\", \"" + hex("0x2") +
             "\", 3, 0) = 0");
  trace.fsync(3, "TMP");
  trace.call("rename(\"" + hex("TMP") + "\", \"" + hex("DEST") + "\") = 0");
  trace.call("unlink(\"" + hex("GONE") + "\") = 0");
  EXPECT_EQ(data_of(model.kill_state(), "DEST"), "new");
  EXPECT_EQ(data_of(model.kill_state(), "GONE"), "(none)");
  // TMP's content is durable by now, but no name that leads to it is, so a power cut still shows
  // the directory as it was before the run.
  EXPECT_EQ(data_of(model.crash_state(), "DEST"), "old");
  EXPECT_EQ(data_of(model.crash_state(), "GONE"), "x");
  EXPECT_EQ(data_of(model.crash_state(), "TMP"), "(none)");
  trace.sync_directory(4);
  DirectoryImage synced = model.crash_state();
  // The whole image is compared, so this also shows that TMP and GONE have left and that the
  // attribute came along with the inode through the rename.
  EXPECT_EQ(synced, (DirectoryImage{{"DEST", FileImage{"new", {{"user.DOSATTRIB", "0x2"}}}}}));
}

// Between the two ends, a cut keeps the unsynced changes up to any one of them, in the order
// the run made them; a file's sync takes its own out of that order, the directory's its names.
TEST(DurableDirectory, EachPrefixOfTheUnsyncedChangesIsACrashState) {
  testkit::TempDir dir;
  testkit::write_file(dir / "OLD", "old");
  DurableDirectory model(dir.path());
  Trace trace(dir, model);
  using States = std::vector<DirectoryImage>;
  const FileImage old{"old", {}}, more{"old+1", {}}, fresh{"new", {}}, hidden{"new", {{"user.DOSATTRIB", "0x2"}}};

  // OLD exists and the flags do not truncate, so the open itself queues no change.
  trace.open(3, "OLD", "0x80441");  // appending
  trace.write(3, "OLD", "+1");
  trace.create(4, "TMP");
  trace.write(4, "TMP", "new");
  trace.fsync(4, "TMP");
  trace.call("rename(\"" + hex("TMP") + "\", \"" + hex("DEST") + "\") = 0");
  // Three changes are left: the write to OLD, the making of TMP and the rename. TMP's own write
  // was settled by its fsync, so TMP shows "new" as soon as its name is kept, never empty.
  EXPECT_EQ(model.crash_states(), (States{{{"OLD", old}},
                                          {{"OLD", more}},
                                          {{"OLD", more}, {"TMP", fresh}},
                                          {{"OLD", more}, {"DEST", fresh}}}));
  EXPECT_EQ(model.crash_states().back(), model.kill_state());

  // Descriptor 4 was opened as TMP and still leads to the same inode, now named DEST.
  trace.call("fsetxattr(" + trace.fd(4, "DEST") + ", \"" + hex("user.DOSATTRIB") + "\", \"" + hex("0x2") +
             "\", 3, 0) = 0");
  trace.sync_directory(5);
  // The directory's sync took out both name changes from between the others. The write to OLD and
  // the attribute remain, which makes three states, with DEST in all of them.
  EXPECT_EQ(model.crash_states(), (States{{{"OLD", old}, {"DEST", fresh}},
                                          {{"OLD", more}, {"DEST", fresh}},
                                          {{"OLD", more}, {"DEST", hidden}}}));
  // fdatasync leaves the attribute unsynced.
  trace.call("fdatasync(" + trace.fd(3, "OLD") + ") = 0");
  // DEST's data was durable already, so this changes nothing; only the fsync below settles the
  // attribute and leaves a single state.
  trace.call("fdatasync(" + trace.fd(4, "DEST") + ") = 0");
  EXPECT_EQ(model.crash_states(), (States{{{"OLD", more}, {"DEST", fresh}}, {{"OLD", more}, {"DEST", hidden}}}));
  trace.fsync(4, "DEST");
  EXPECT_EQ(model.crash_states(), (States{{{"OLD", more}, {"DEST", hidden}}}));
}

// Each distinct state is checked once, however many calls leave it.
TEST(DurableDirectory, ReplayHandsOverEveryDistinctStateOnce) {
  testkit::TempDir dir;
  std::string canonical = std::filesystem::canonical(dir.path());
  auto line = [&](const std::string& text) {
    std::string error;
    auto call = testkit::parse_system_call("4242 " + text, error);
    EXPECT_TRUE(call) << error << ": " << text;
    // The lambda returns a value, so it cannot use ASSERT_TRUE; a line that fails to parse is
    // reported above and gives an empty call.
    return call.value_or(testkit::SystemCall{});
  };
  const std::string fd = "3<" + hex(canonical + "/NEW") + ">";
  const std::vector<testkit::SystemCall> calls = {
      line("openat(-100<" + hex(canonical) + ">, \"" + hex("NEW") + "\", 0x80241, 0600) = " + fd),
      line("write(" + fd + ", \"" + hex("a") + "\", 1) = 1"),
      line("write(" + fd + ", \"" + hex("b") + "\", 1) = 1"),
      line("fsync(" + fd + ") = 0"),
      line("close(" + fd + ") = 0"),
  };
  DurableDirectory model(dir.path());
  std::vector<std::string> seen;
  std::set<DirectoryImage> states;
  std::string error;
  auto count = testkit::replay(calls, model, [&](const DirectoryImage& state, const std::string& when) {
    // A second insert of the same state fails, which catches a repeat directly, whatever the
    // counts say.
    EXPECT_TRUE(states.insert(state).second) << "handed over twice: " << when;
    seen.push_back(data_of(state, "NEW"));
  }, error);
  EXPECT_EQ(error, "");
  // The name made, then "a" and "ab" unsynced; at the file's sync its data is durable under
  // a name that is not yet.
  EXPECT_EQ(seen, (std::vector<std::string>{"(none)", "", "a", "ab"}));
  // The open, both writes and the fsync count as steps; the close does not, as it changes neither
  // state. The fsync adds no new state: what it can leave, no file or "ab", was handed over
  // before.
  EXPECT_EQ(count.steps, 4);
  EXPECT_EQ(count.checked, 4);
  EXPECT_EQ(count.kill_states, 4);
  EXPECT_EQ(count.crash_states, 4);
}

TEST(DurableDirectory, CallsItCannotFollowAreRefusedAndOthersPlacesIgnored) {
  testkit::TempDir dir;
  testkit::write_file(dir / "FILE", "x");
  DurableDirectory model(dir.path());
  Trace trace(dir, model);
  // Opened for writing without O_TRUNC, so the "x" stays and the descriptor is known to the model
  // for the calls below.
  trace.open(3, "FILE", "0x80001");
  // No handler exists for link; it is refused because its relative name resolves into the
  // directory. The writev below is caught by its descriptor instead.
  EXPECT_TRUE(trace.refused("link(\"" + hex("FILE") + "\", \"" + hex("OTHER") + "\") = 0"));
  EXPECT_TRUE(trace.refused("writev(" + trace.fd(3, "FILE") + ", [{iov_base=\"" + hex("ab") +
                            "\", iov_len=2}], 1) = 2"));
  // Mode 0 may lengthen the file, unlike a reservation that keeps the size.
  EXPECT_TRUE(trace.refused("fallocate(" + trace.fd(3, "FILE") + ", 0, 0, 100) = 0"));
  EXPECT_TRUE(trace.refused("write(" + trace.fd(3, "FILE") + ", \"" + hex("ab") + "\"..., 4) = 4"))
      << "a write whose bytes strace cut short";
  // The next three calls must pass without effect: a descriptor that is not the directory's, a
  // path elsewhere, and a call that failed.
  trace.call("write(1<" + hex("/dev/null") + ">, \"" + hex("ab") + "\", 2) = 2");
  trace.call("unlink(\"" + hex("/elsewhere/FILE") + "\") = 0");
  trace.call("unlink(\"" + hex("FILE") + "\") = -1 EACCES (Permission denied)");
  // Neither the refused calls nor the ignored ones have left a mark on the model.
  EXPECT_EQ(model.kill_state(), (DirectoryImage{{"FILE", FileImage{"x", {}}}}));
}

// The parser reads what strace really prints: a shell's redirection, replayed.
TEST(DurableDirectory, RealTraceOfARedirectionIsFollowed) {
  testkit::TempDir dir;
  testkit::RunOptions options;
  options.cwd = dir.path();
  // The command really runs in the directory, under strace. If the shell moves the new file onto
  // descriptor 1, printf's write is followed only because duplicates share the open file.
  auto run = testkit::run_traced({"sh", "-c", "printf 'line\\r\\n' > NEW"}, DurableDirectory::kTracedCalls, options);
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.result.status, 0) << run.result;
  std::filesystem::remove(dir / "NEW");  // the state before the run
  DurableDirectory model(dir.path());
  for (const auto& call : run.calls) {
    bool changed = false;
    std::string error;
    ASSERT_TRUE(model.apply(call, changed, error)) << error << ": " << testkit::readable(call.line);
  }
  EXPECT_EQ(data_of(model.kill_state(), "NEW"), "line\r\n");
  // The redirection syncs nothing, so the file is there after a kill, but its name need not
  // survive a power cut.
  EXPECT_EQ(data_of(model.crash_state(), "NEW"), "(none)");
}

}  // namespace
