// A copy appended to the mail-in file: a step of the run, apart from the messages' shape,
// which a check of the station reads too.
#include "mail_in.h"

#include "dos/files.h"
#include "needs.h"
#include "station.h"

namespace distserver {

bool append_copy(MailInFile& mail_in, std::string_view member, std::string_view bbs_call,
                 const Request& request, Failure& failure) {
  dos::File spool;
  if (dos::Status error = dos::open_for(spool, kSpoolFile, kCopyStep)) {
    mail_in.keep_complete_messages();
    return failed(failure, kCopyStep.subject, kCopyStep.operation, error);
  }
  mail_in.write(send_line(member, bbs_call));
  mail_in.write(request.subject);
  mail_in.write("\n");
  // The spool file holds the body as a copy carries it (CR LF, nothing past a Ctrl-Z): bytes.
  bool line_open = false;
  if (!mail_in.copy_from(spool, kSpoolFile, line_open)) return false;
  if (line_open) mail_in.write("\n");
  return mail_in.end_message();
}

}  // namespace distserver
