// A small ext4 volume of a process test's own, loop-mounted, that a test can cut as a power
// cut does: shut down without writing what is still in memory, its journal included
// (EXT4_IOC_SHUTDOWN), then mounted again, which replays what the journal had made durable.
#pragma once

#include <string>

#include "temp_dir.h"

namespace testkit {

class Ext4Volume {
 public:
  // Makes and mounts the volume; where it cannot, path() is empty and unavailable() says why.
  Ext4Volume();
  Ext4Volume(const Ext4Volume&) = delete;
  Ext4Volume& operator=(const Ext4Volume&) = delete;
  ~Ext4Volume();

  // The mount point, the volume's root directory.
  const std::string& path() const { return mounted_; }
  std::string operator/(const std::string& name) const { return mounted_ + "/" + name; }
  const std::string& unavailable() const { return why_; }

  // Makes durable all that is written so far, as a station's files are before a run.
  void sync() const;
  // Makes durable one file, `name` on the volume, and so commits the volume's journal.
  void sync_file(const std::string& name) const;
  // The power cut: nothing more reaches the disk. The processes that held files on the volume
  // must have ended before the remount.
  void cut_power() const;
  // Unmounts and mounts again, as the machine does when it starts after the cut. False, with
  // unavailable() saying why, if it cannot.
  bool remount();

 private:
  TempDir dir_;
  std::string image_;
  std::string mount_point_;
  std::string loop_device_;
  std::string mounted_;
  std::string why_;
};

}  // namespace testkit
