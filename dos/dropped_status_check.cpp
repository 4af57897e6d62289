// Must not compile: a layer call whose status is dropped. Built only by the test that says so.
#include "files.h"

void drop_a_status();
void drop_a_status() { dos::remove_file("REQUEST.MSG"); }
