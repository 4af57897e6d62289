// The settings lines of INIT.SRV: the BBS call and the mail-in path that a run takes are those
// of a plain reading of the file's chunks, and a file without fourteen settings lines gives none.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "distserver/settings.h"
#include "distserver/station.h"
#include "dos/error_codes.h"
#include "dos/files.h"
#include "plain_text.h"
#include "property.h"
#include "scratch_directory.h"

namespace {

// The settings lines are the chunks that do not begin with "#".
bool plain_settings(std::string_view bytes, distserver::Settings& settings) {
  int line = 0;
  for (const std::string& chunk : fuzz::plain_chunks(bytes, distserver::kChunkMax)) {
    if (chunk.front() == '#') continue;
    ++line;
    std::string text = chunk.back() == '\n' ? chunk.substr(0, chunk.size() - 1) : chunk;
    if (line == 1) settings.bbs_call = text.substr(0, text.find('.'));
    if (line == 14) {
      std::vector<std::string> words = fuzz::plain_words(text, " \t");
      if (!words.empty()) settings.mail_in_path = words.front();
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using fuzz::hold;
  fuzz::InputFile input("INIT.SRV", data, size);
  std::string_view bytes = input.bytes();

  dos::File file;
  hold(file.open(distserver::kSettingsFile, dos::OpenMode::read) == dos::kOk, "INIT.SRV opens");
  distserver::Settings read;
  bool complete = distserver::read_settings(file, read);

  distserver::Settings expected;
  hold(complete == plain_settings(bytes, expected), "only a file with fourteen settings lines is complete");
  if (!complete) return 0;
  hold(read.bbs_call.find_first_of(".\n") == std::string::npos, "the BBS call holds no \".\" and no line end");
  hold(read.mail_in_path.find_first_of(" \t\n") == std::string::npos, "the mail-in path is one word");
  hold(read.bbs_call == expected.bbs_call, "the BBS call is settings line 1 up to its first \".\"");
  hold(read.mail_in_path == expected.mail_in_path, "the mail-in path is the first word of settings line 14");
  return 0;
}
