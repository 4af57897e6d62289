// What a distribution run needs of the station, step by step in the order the run takes
// them: the run names its failures after these steps, and stationcheck judges a station by them.
#pragma once

#include "dos/files.h"
#include "dos/needs.h"
#include "station.h"

namespace distserver {

// The station's lock, held on the directory itself before any file is made.
inline constexpr dos::Step kLockStep{"the station directory", "lock", dos::Need::open_directory};
inline constexpr dos::Step kSettingsStep{kSettingsFile, "open", dos::Need::read};
// The spool file, made (or emptied) in the station directory and read back for every copy
// through the same opening; removed after the run.
inline constexpr dos::Step kSpoolStep{kSpoolFile, "open", dos::Need::create_or_empty, false, true,
                                      "reads each copy back from it: every run ends with status 1"};
// A name file.tem that is no file of its own (a link, a second name, a FIFO) is removed and a
// new file made in its place, as dos::File::make_own does.
inline constexpr dos::Step kSpoolAnewStep{kSpoolFile, "open", dos::Need::replace_beside};
// Which of the two steps a run takes on file.tem, from what the name stands for.
constexpr const dos::Step& spool_step(dos::EntryKind kind) {
  switch (kind) {
    case dos::EntryKind::shared_file:
    case dos::EntryKind::device:
    case dos::EntryKind::pipe:
    case dos::EntryKind::loop: return kSpoolAnewStep;
    default: return kSpoolStep;
  }
}
inline constexpr dos::Step kRequestStep{"the request message", "open", dos::Need::read};
inline constexpr dos::Step kListStep{"the list file", "open", dos::Need::read};
// Settings line 14's file: its end is read back before the run appends.
inline constexpr dos::Step kMailInStep{"the mail-in file", "open", dos::Need::append_and_read};

// On the station directory's file system and the mail-in file's: at the least a block of the
// body in file.tem, and of a copy in the mail-in file.
inline constexpr dos::Room kRunRoom{4096, 16 * 1024 * 1024, 64};

}  // namespace distserver
