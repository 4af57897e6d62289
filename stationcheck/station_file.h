// A file of the station as a check must open it: its kind looked at first, and then opened
// for reading without ever waiting, so that a FIFO or a device named in the station's place
// can neither hold the check up nor feed it without end.
#pragma once

#include <string>
#include <string_view>

#include "dos/file_status.h"
#include "dos/files.h"
#include "dos/result.h"

namespace stationcheck {

// What `programs` ("distserver") would do with a name of this kind in place of a file they
// read or, when `writing`, write: "a FIFO: distserver would wait on it for ever".
std::string not_a_file_text(dos::FileKind kind, std::string_view programs, bool writing = false);

// Whether `name` stands for a device that reads as an empty file (the null device): the
// programs read it as one, and so does the check, without opening it.
bool reads_as_empty(std::string_view name);

// `name` opened for reading if it is a regular file; kAccessDenied for a name of another kind,
// which dos::file_status tells.
dos::Result<dos::File> open_station_file(std::string_view name);

// Whether `directory` is the one the check runs in, whatever path leads there. An empty name is
// no directory: a program started there would never start.
bool is_station_directory(const std::string& directory);

// The directory a path's file is made in, as this host splits a path: "." for a bare name.
std::string directory_part(std::string_view path);

}  // namespace stationcheck
