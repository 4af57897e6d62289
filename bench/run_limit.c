/* The least a distribution run can cost: only the work that no run can leave out, in C. It reads
 * the request and the list, takes the mail-in file's lock, appends the run's bytes (made
 * beforehand, by a real run, into COPIES) in one write, makes them durable and sends one log
 * line, as a system log's datagram.
 *
 *   run_limit REQUEST LIST COPIES MAIL-IN */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

static void fail(const char *what) {
  perror(what);
  exit(1);
}

/* The whole of `path`, in memory; its length in `length`. */
static char *read_whole(const char *path, size_t *length) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) fail(path);
  char *bytes = malloc((size_t)info.st_size + 1);
  if (!bytes) fail("malloc");
  size_t got = 0;
  for (;;) {
    ssize_t n = read(fd, bytes + got, (size_t)info.st_size + 1 - got);
    if (n < 0) fail(path);
    if (n == 0 || (got += (size_t)n) > (size_t)info.st_size) break;
  }
  close(fd);
  *length = got;
  return bytes;
}

static void send_log_line(const char *line) {
  struct sockaddr_un address = {.sun_family = AF_UNIX, .sun_path = "/dev/log"};
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) fail("socket");
  if (connect(fd, (struct sockaddr *)&address, sizeof address) == 0) send(fd, line, strlen(line), MSG_NOSIGNAL);
  close(fd);
}

int main(int argc, char **argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: run_limit REQUEST LIST COPIES MAIL-IN\n");
    return 2;
  }
  size_t request_length, list_length, copies_length;
  free(read_whole(argv[1], &request_length));
  free(read_whole(argv[2], &list_length));
  char *copies = read_whole(argv[3], &copies_length);
  int fd = open(argv[4], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) fail(argv[4]);
  if (flock(fd, LOCK_EX) != 0) fail("flock");
  for (size_t written = 0; written < copies_length;) {
    ssize_t n = write(fd, copies + written, copies_length - written);
    if (n <= 0) fail("write");
    written += (size_t)n;
  }
  if (fsync(fd) != 0) fail("fsync");
  close(fd);
  char line[256];
  snprintf(line, sizeof line, "<14>distserver[%d]: delivered %zu bytes of REQUEST.MSG to MAIL.IN", (int)getpid(),
           copies_length);
  send_log_line(line);
  free(copies);
  return 0;
}
