// A copy appended to the mail-in file: a step of the run, apart from the messages' shape,
// which a check of the station reads too.
#include "mail_in.h"

#include "dos/files.h"
#include "needs.h"
#include "station.h"

namespace distserver {

bool append_copy(MailInFile& mail_in, std::string_view member, std::string_view bbs_call,
                 const Request& request, dos::File& spool) {
  mail_in.write(send_line(member, bbs_call));
  mail_in.write(request.subject);
  mail_in.write("\n");
  // The spool file holds the body as a copy carries it (CR LF, nothing past a Ctrl-Z): bytes.
  if (!mail_in.copy_from(spool, kSpoolFile, request.body_bytes)) return false;
  if (request.body_line_open) mail_in.write("\n");
  return mail_in.end_message();
}

}  // namespace distserver
