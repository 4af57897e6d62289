/*
 * Reads a request message and splits it into the request's fields and a body spooled to a file of
 * the run's own. The spool file is made and taken before the message is opened, so a run that
 * cannot open its request still leaves a spool file behind. The message is then read once, chunk
 * by chunk: the first chunk gives list name and sender, the second the subject, and each later one
 * passes the route filter on its way to the spool.
 */
#include "request.h"

#include "dos/error_codes.h"
#include "dos/files.h"
#include "dos/text_file.h"
#include "line_text.h"
#include "needs.h"
#include "station.h"
#include "taken_file.h"

namespace distserver {
namespace {

// Words count from 0: "SP DXNEWS < LA9XYZ" has the list name at 1 and the sender at 3.
constexpr std::size_t kListNameWord = 1;
constexpr std::size_t kSenderWord = 3;
constexpr std::string_view kRouteMark = "R:";

// The addressing and subject lines into `request`, the body into the spool file.
bool read_request(dos::File& message, std::string_view path, dos::File& spool, Request& request,
                  Failure& failure) {
  dos::TextReader reader(message);
  dos::TextWriter writer(spool);
  read_message(reader, request, [&](std::string_view chunk) { writer.write(chunk); });
  // The flush comes before the reader is asked, so when both writing and reading failed, the write
  // error is the one reported.
  if (dos::Status error = writer.flush()) return failed(failure, kSpoolFile, "write", error);
  return reader.error().ok() || failed(failure, path, "read", reader.error());
}

}  // namespace

void take_addressing(std::string_view chunk, Request& request) {
  auto words = line_words(chunk);
  // A missing word leaves its field as it was, which is empty in a fresh Request.
  if (words.size() > kListNameWord) request.list_name = words[kListNameWord];
  if (words.size() > kSenderWord) request.sender = words[kSenderWord];
}

bool RouteFilter::keep(std::string_view chunk) {
  bool route = may_be_route_ && chunk.starts_with(kRouteMark);
  may_be_route_ = ends_line(chunk) || route;
  return !route;
}

MessageShape read_message(dos::TextReader& reader, Request& request,
                          const std::function<void(std::string_view)>& body) {
  MessageShape shape;
  std::string chunk;
  if (!reader.read_chunk(chunk, kChunkMax)) return shape;
  shape.lines_read = 1;
  take_addressing(chunk, request);
  // A message of one line stops here with lines_read 1: the subject stays empty and `body` is
  // never called.
  if (!reader.read_chunk(chunk, kChunkMax)) return shape;
  shape.lines_read = 2;
  request.subject = line_text(chunk);
  // A subject line longer than one chunk runs on into the loop below, where its rest counts as
  // body.
  RouteFilter filter(ends_line(chunk));
  while (reader.read_chunk(chunk, kChunkMax)) {
    if (filter.keep(chunk)) {
      request.body_bytes += dos::dos_text_length(chunk);
      // Overwritten by each kept chunk, so the last one decides: "abc\n" then "def" ends with
      // body_lines 1 and body_line_open true.
      request.body_line_open = !ends_line(chunk);
      if (ends_line(chunk)) ++shape.body_lines;
      body(chunk);
    } else {
      ++shape.route_lines;
    }
  }
  return shape;
}

Spooled spool_request(std::string_view path, Request& request, dos::File& spool, dos::File& message,
                      station::RunFiles& files, Failure& failure) {
  if (dos::Status error = spool.make_own(kSpoolFile)) {
    failed(failure, kSpoolStep.subject, kSpoolStep.operation, error);
    return Spooled::not_made;
  }
  if (!take_file(files, station::Role::spool, kSpoolFile, spool, failure)) return Spooled::unfinished;
  if (dos::Status error = dos::open_for(message, path, kRequestStep)) {
    failed(failure, path, kRequestStep.operation, error);
    return Spooled::unfinished;
  }
  if (!take_file(files, station::Role::request, path, message, failure)) return Spooled::unfinished;
  return read_request(message, path, spool, request, failure) ? Spooled::complete : Spooled::unfinished;
}

}  // namespace distserver
