/* Times commands in turn, round after round, so that a shared machine's load falls on each
 * alike, and prints each command's median and fastest wall time in microseconds, one line each.
 *
 *   alternate [-l SOCKET] [-s SETUP] ROUNDS COMMAND...
 *
 * A COMMAND is words split at blanks, run without a shell, so that no shell's start is timed:
 * ">>FILE" appends its standard output to FILE, ">FILE" writes it, "@DIR" runs it in DIR, and a
 * word ";" starts the next program once the one before has ended (all of them are timed). Standard output goes to
 * /dev/null otherwise. SETUP runs through /bin/sh before every timed command and is not timed.
 * -l binds a datagram socket at SOCKET and empties it after every command: the log socket that
 * the programs send their line to, as a system log's would be. A command that fails stops it. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { kMostPrograms = 8, kMostWords = 128 };

struct program {
  char *words[kMostWords + 1];
  const char *output;    /* NULL: /dev/null */
  const char *directory; /* NULL: this one's */
  int append;
};

struct command {
  const char *text;
  struct program programs[kMostPrograms];
  int count;
  double *times;
};

static double now_us(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e6 + (double)t.tv_nsec / 1e3;
}

static void fail(const char *what, const char *detail) {
  fprintf(stderr, "alternate: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
  exit(1);
}

static void parse(struct command *command, char *text) {
  struct program *program = &command->programs[0];
  int words = 0;
  command->count = 1;
  for (char *word = strtok(text, " "); word; word = strtok(NULL, " ")) {
    if (strcmp(word, ";") == 0) {
      if (command->count == kMostPrograms) fail("too many programs", command->text);
      program = &command->programs[command->count++];
      words = 0;
    } else if (strncmp(word, ">>", 2) == 0) {
      program->output = word + 2;
      program->append = 1;
    } else if (word[0] == '>') {
      program->output = word + 1;
    } else if (word[0] == '@') {
      program->directory = word + 1;
    } else {
      if (words == kMostWords) fail("too many words", command->text);
      program->words[words++] = word;
      program->words[words] = NULL;
    }
  }
  for (int i = 0; i < command->count; ++i) {
    if (!command->programs[i].words[0]) fail("a program without a name", command->text);
  }
}

static void run_program(const struct program *program, const char *text) {
  pid_t child = fork();
  if (child < 0) fail("fork", NULL);
  if (child == 0) {
    if (program->directory && chdir(program->directory) != 0) _exit(125);
    int flags = O_WRONLY | O_CREAT | (program->append ? O_APPEND : O_TRUNC);
    int out = program->output ? open(program->output, flags, 0644) : open("/dev/null", O_WRONLY);
    if (out < 0 || dup2(out, 1) < 0) _exit(126);
    close(out);
    execvp(program->words[0], program->words);
    _exit(127);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) fail("waitpid", NULL);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("a timed command failed", text);
}

static int log_socket(const char *path) {
  struct sockaddr_un address = {.sun_family = AF_UNIX};
  if (strlen(path) >= sizeof address.sun_path) fail("socket path too long", path);
  strcpy(address.sun_path, path);
  unlink(path);
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || bind(fd, (struct sockaddr *)&address, sizeof address) != 0) fail(path, strerror(errno));
  return fd;
}

static void empty_socket(int fd) {
  char line[4096];
  while (fd >= 0 && recv(fd, line, sizeof line, MSG_DONTWAIT) >= 0) {
  }
}

static int by_value(const void *a, const void *b) {
  double x = *(const double *)a, y = *(const double *)b;
  return (x > y) - (x < y);
}

int main(int argc, char **argv) {
  const char *setup = NULL;
  int log = -1;
  int option;
  while ((option = getopt(argc, argv, "+l:s:")) != -1) {
    if (option == 'l') log = log_socket(optarg);
    else if (option == 's') setup = optarg;
    else return 2;
  }
  if (argc - optind < 2) {
    fprintf(stderr, "usage: alternate [-l SOCKET] [-s SETUP] ROUNDS COMMAND...\n");
    return 2;
  }
  const int rounds = atoi(argv[optind]);
  const int count = argc - optind - 1;
  if (rounds < 1) fail("ROUNDS must be 1 or more", argv[optind]);
  struct command *commands = calloc((size_t)count, sizeof *commands);
  if (!commands) fail("out of memory", NULL);
  for (int c = 0; c < count; ++c) {
    commands[c].text = argv[optind + 1 + c];
    commands[c].times = calloc((size_t)rounds, sizeof(double));
    char *words = strdup(commands[c].text);
    if (!commands[c].times || !words) fail("out of memory", NULL);
    parse(&commands[c], words);
  }
  for (int round = 0; round < rounds; ++round) {
    for (int c = 0; c < count; ++c) {
      if (setup && system(setup) != 0) fail("the setup failed", setup);
      const double start = now_us();
      for (int p = 0; p < commands[c].count; ++p) run_program(&commands[c].programs[p], commands[c].text);
      commands[c].times[round] = now_us() - start;
      empty_socket(log);
    }
  }
  for (int c = 0; c < count; ++c) {
    qsort(commands[c].times, (size_t)rounds, sizeof(double), by_value);
    const double *t = commands[c].times;
    const double median = rounds % 2 ? t[rounds / 2] : (t[rounds / 2 - 1] + t[rounds / 2]) / 2;
    printf("%.0f\t%.0f\n", median, t[0]);
  }
  return 0;
}
