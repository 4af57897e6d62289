#include "need_check.h"

#include "dos/error_codes.h"
#include "dos/files.h"
#include "station_file.h"

namespace stationcheck {
namespace {

// judge_replacing compares a reason with this text to choose its error code, so cannot_create_in
// has to return exactly this for a missing directory.
constexpr std::string_view kNoDirectory = "does not exist";

// Refusals over rights or kind take the default code; missing names and broken links pass a code
// of their own.
Verdict refused(std::string why, dos::ErrorCode code = dos::kAccessDenied) {
  Verdict verdict;
  verdict.met = dos::Answer::no;
  verdict.why = std::move(why);
  verdict.refusal = code;
  return verdict;
}

// A name of another kind: a directory fails the run, a FIFO holds it up for ever.
Verdict not_a_file(dos::FileKind kind, std::string_view program, bool writing) {
  if (kind == dos::FileKind::directory) return refused("a directory");
  Verdict verdict = refused(not_a_file_text(kind, program, writing));
  // The text already says what becomes of the run, so report must not add the consequence to it. A
  // directory, refused above, still gets it.
  verdict.whole = true;
  return verdict;
}

Verdict untold(std::string why) {
  Verdict verdict;
  verdict.met = dos::Answer::cannot_tell;
  verdict.why = std::move(why);
  return verdict;
}

// A name that stands for nothing: what the run meets when it opens it.
Verdict missing(const std::string& path, bool may_create) {
  std::string target;
  // A dangling link fails the status query just as an absent file does, so links are sorted out
  // before the name is called missing.
  switch (dos::link_end(path, target)) {
    case dos::LinkEnd::loops: return refused("a symbolic link that loops", dos::kPathNotFound);
    case dos::LinkEnd::dangling: {
      // Creating through a link makes its target, in the target's directory.
      const std::string directory = directory_part(target);
      // A step that creates nothing fails here whatever the target's directory allows, so this
      // comes before the directory is looked at.
      if (!may_create) return refused("a symbolic link to " + target + ", which does not exist", dos::kFileNotFound);
      if (std::string why = cannot_create_in(directory); !why.empty()) {
        return refused("a symbolic link to " + target + ", whose directory " + in_quotes(directory) + " " + why,
                       dos::kPathNotFound);
      }
      Verdict verdict;
      // No refusal together with exists false means that the name is free and the step can make
      // the file.
      verdict.exists = false;
      return verdict;
    }
    case dos::LinkEnd::none: break;
  }
  if (!may_create) return refused("missing", dos::kFileNotFound);
  const std::string directory = directory_part(path);
  if (std::string why = cannot_create_in(directory); !why.empty()) {
    // A bare file name has "." as its directory, which the report calls by a clearer name.
    const std::string where = directory == "." ? "the station directory" : in_quotes(directory);
    return refused("not there, and " + where + " " + why);
  }
  Verdict verdict;
  verdict.exists = false;
  return verdict;
}

// What a file's own rights say of doing it. Where the host cannot tell who may read or enter
// it, the check's own reading, as this user, tells.
Verdict may(dos::Answer answer, std::string_view doing) {
  if (answer == dos::Answer::no) return refused("this user may not " + std::string(doing) + " it");
  // The word is compared as well as printed, so a caller asking about writing must pass exactly
  // "write". For reading and entering, an untold answer falls through to yes.
  if (answer == dos::Answer::cannot_tell && doing == "write") {
    return untold("whether this user may " + std::string(doing) + " it cannot be told on this host without trying");
  }
  return {};
}

// Whether the file's read-only mark refuses the opening that the step makes.
bool mark_refuses(const dos::Step& step, const std::string& path) {
  const dos::OpenMode opening = dos::opening_of(step.need);
  dos::Result<std::uint8_t> attributes = dos::get_attributes(path);
  return attributes.ok() && dos::mark_refuses(opening, *attributes);
}

// The file system's own marks, which no user's rights get past: only chattr -i or -a does.
Verdict judge_marks(const dos::Step& step, const dos::FileStatus& status) {
  if (status.immutable) return refused("immutable (chattr +i): nobody may write it");
  if (status.append_only && step.need == dos::Need::create_or_empty) {
    return refused("append-only (chattr +a): it cannot be emptied, as the run's writing of it begins");
  }
  return {};
}

Verdict judge_writing(const dos::Step& step, const std::string& path, const dos::FileStatus& status,
                      std::string_view program) {
  switch (status.kind) {
    case dos::FileKind::regular: break;
    case dos::FileKind::device: return may(status.may_write, "write");
    default: return not_a_file(status.kind, program, true);
  }
  if (Verdict verdict = judge_marks(step, status); verdict.met != dos::Answer::yes) return verdict;
  if (mark_refuses(step, path)) {
    // Once the mark is off, its owner may write it.
    if (!step.clears_read_only) return refused("read-only");
    if (status.may_change_marks == dos::Answer::no) {
      return refused("read-only, and this user, not its owner, cannot take the mark off");
    }
    if (status.may_change_marks == dos::Answer::cannot_tell) {
      return untold("read-only: whether this user may take the mark off cannot be told on this host without trying");
    }
    return {};
  }
  return may(status.may_write, "write");
}

Verdict judge_existing(const dos::Step& step, const std::string& path, const dos::FileStatus& status,
                       std::string_view program) {
  switch (step.need) {
    case dos::Need::open_directory:
      if (status.kind != dos::FileKind::directory) return refused("not a directory");
      if (Verdict verdict = may(status.may_read, "read"); verdict.met != dos::Answer::yes) return verdict;
      return may(status.may_enter, "enter");
    case dos::Need::read:
      // The null device reads as an empty file, and a run takes it as one.
      if (status.reads_empty) return may(status.may_read, "read");
      if (status.kind != dos::FileKind::regular) return not_a_file(status.kind, program, false);
      return may(status.may_read, "read");
    case dos::Need::create_or_empty: {
      Verdict verdict = judge_writing(step, path, status, program);
      if (verdict.met != dos::Answer::yes || !step.reads_back || status.kind != dos::FileKind::regular) return verdict;
      if (status.may_read != dos::Answer::no) return verdict;
      verdict = refused("this user may write it but not read it, and " + std::string(program) + " " +
                        std::string(step.read_back_fails));
      verdict.whole = true;
      return verdict;
    }
    case dos::Need::append_and_read: {
      Verdict verdict = judge_writing(step, path, status, program);
      if (verdict.met != dos::Answer::yes || status.kind != dos::FileKind::regular) return verdict;
      if (status.may_read == dos::Answer::no) return refused("this user may write it but not read it, and its end is read before anything is appended");
      return verdict;
    }
    case dos::Need::read_write_device:
      if (status.kind != dos::FileKind::device) return refused("not a character device");
      if (status.may_read == dos::Answer::no || status.may_write == dos::Answer::no) {
        return refused("this user may not both read and write it");
      }
      if (status.may_read == dos::Answer::cannot_tell || status.may_write == dos::Answer::cannot_tell) {
        return untold("whether this user may open it cannot be told here without opening it, which could change its "
                      "modem lines");
      }
      return {};
    case dos::Need::replace_beside: break;
  }
  return {};
}

// A new file beside the destination, renamed over it: where this user may make a file. Which
// destinations take this way is the program's own rule, asked before.
Verdict judge_replacing(const std::string& path) {
  const std::string directory = directory_part(path);
  const std::string where = directory == "." ? "the station directory" : in_quotes(directory);
  if (std::string why = cannot_create_in(directory); !why.empty()) {
    return refused("no new file can be made beside it: " + where + " " + why,
                   why == kNoDirectory ? dos::kPathNotFound : dos::kAccessDenied);
  }
  dos::Result<dos::FileStatus> status = dos::file_status(path);
  // A symbolic link's own name goes, whatever marks the file it leads to has.
  std::string led_to;
  const bool link = dos::link_hop(path, led_to);
  if (status.ok() && !link && (status->immutable || status->append_only)) {
    // The host refuses a rename over such a file as it refuses access.
    return refused(std::string(status->immutable ? "immutable (chattr +i)" : "append-only (chattr +a)") +
                   ": no new file may take its place");
  }
  if (dos::may_replace_entry(path) == dos::Answer::no) {
    return refused("no new file may take its place: " + where + " is sticky, and neither it nor the file is this "
                   "user's");
  }
  return {};
}

}  // namespace

bool report(const Verdict& verdict, const std::string& file, std::string_view consequence, Findings& findings,
            int line) {
  if (verdict.met == dos::Answer::no) {
    findings.error(file, verdict.whole ? verdict.why : verdict.why + ": " + std::string(consequence), line);
    return false;
  }
  // Doubt is noted as ok and counts as a pass, so callers go on and may still fail at the real
  // attempt.
  if (verdict.met == dos::Answer::cannot_tell) findings.ok(file, verdict.why, line);
  return true;
}

// The result is the end of a sentence whose start, the directory's name, the caller supplies;
// empty means no objection. Rights that cannot be told are no objection either.
std::string cannot_create_in(const std::string& directory) {
  dos::Result<dos::FileStatus> status = dos::file_status(directory);
  if (!status.ok()) return std::string(kNoDirectory);
  if (status->kind != dos::FileKind::directory) return "is not a directory";
  if (status->may_write == dos::Answer::no) return "may not be written by this user";
  if (status->may_enter == dos::Answer::no) return "may not be entered by this user";
  return {};
}

Verdict judge(const dos::Step& step, std::string_view name, std::string_view program) {
  const std::string path = dos::find_name(name);
  if (step.need == dos::Need::replace_beside) return judge_replacing(path);
  dos::Result<dos::FileStatus> found = dos::file_status(path);
  if (const dos::Status& error = found.status()) {
    // Only these two codes mean that nothing is there. Other failures are refused with their own
    // code, since nothing is known about the name behind them.
    if (error != dos::kFileNotFound && error != dos::kPathNotFound) {
      return refused("cannot be reached (" + error_words(error) + ")", static_cast<dos::ErrorCode>(error.code()));
    }
    const bool creates = step.need == dos::Need::create_or_empty || step.need == dos::Need::append_and_read;
    Verdict verdict = missing(path, creates);
    // Set for refusals too, so a caller can test exists first and then ask met why the file cannot
    // be made.
    verdict.exists = false;
    return verdict;
  }
  Verdict verdict = judge_existing(step, path, *found, program);
  // Filled in last because the helpers return fresh verdicts that know nothing of the kind.
  verdict.kind = found->kind;
  return verdict;
}

}  // namespace stationcheck
