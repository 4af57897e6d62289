// Must not compile: a layer call whose status is dropped, and one whose value and status are.
// Built only by the test that says so.
#include "files.h"

void drop_a_status();
void drop_a_status() { dos::remove_file("REQUEST.MSG"); }
void drop_a_result();
void drop_a_result() { dos::get_attributes("REQUEST.MSG"); }
