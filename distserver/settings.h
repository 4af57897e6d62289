// The two values a distribution run takes from the BBS's settings file INIT.SRV: the BBS's
// call and the path of its mail-in file.
#pragma once

#include "dos/files.h"
#include "failure.h"
#include "station/settings_lines.h"

namespace distserver {

using station::Settings;
using station::SettingsLines;

// Reads INIT.SRV, opened in `file`, up to settings line 14. False, with `failure` said, when
// it cannot be read or ends before line 14: a run cannot deliver without its mail-in path.
bool read_settings(dos::File& file, Settings& settings, Failure& failure);
// The same, for a caller that wants only the answer.
inline bool read_settings(dos::File& file, Settings& settings) {
  Failure failure;
  return read_settings(file, settings, failure);
}

}  // namespace distserver
