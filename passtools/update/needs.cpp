#include "needs.h"

namespace update {

Way way_for(dos::EntryKind kind, bool directory_keeps_names) {
  switch (kind) {
    case dos::EntryKind::none:
    case dos::EntryKind::lone_file: return directory_keeps_names ? Way::in_place : Way::replace;
    case dos::EntryKind::unreachable: return Way::replace;
    case dos::EntryKind::shared_file:
    case dos::EntryKind::device: return Way::in_place;
    case dos::EntryKind::pipe:
    case dos::EntryKind::directory:
    case dos::EntryKind::loop: return Way::refuse;
  }
  return Way::refuse;
}

std::string_view refused_kind_words(dos::EntryKind kind) {
  switch (kind) {
    case dos::EntryKind::directory: return "a directory";
    case dos::EntryKind::loop: return "a symbolic link that loops";
    // Call for refused kinds only: a lone file would get these words too.
    default: return "a FIFO or a socket";
  }
}

bool in_place_after(const dos::Status& refusal) {
  return refusal == dos::kAccessDenied || refusal == dos::kWriteProtected;
}

}  // namespace update
