// What an update run needs, step by step in the order it takes them, with the fallback of
// its writing: update takes its way from this, and stationcheck judges a station by it.
#pragma once

#include "dos/needs.h"
#include "dos/status.h"

namespace update {

inline constexpr dos::Step kSourceStep{"the source", "open", dos::Need::read};
// The day's line goes into a new file beside the destination, which then takes its place:
// only where the destination is a regular file of one name, or not there yet.
inline constexpr dos::Step kReplaceStep{"the destination", "replace", dos::Need::replace_beside};
// Else, or where the new file cannot be made, the destination is written where it stands,
// after its read-only mark has been taken off.
inline constexpr dos::Step kInPlaceStep{"the destination", "create", dos::Need::create_or_empty, true};

// Whether a failure to make the new file beside the destination leaves writing it in place
// to be tried.
bool falls_back(const dos::Status& refused);

}  // namespace update
