/* The floor of `Torvik -zu` on a spool directory: the same files written
 * again, by name, into a fresh directory on the same file system, the
 * bytes already in memory. Per file one open (O_CREAT|O_EXCL, as a new
 * spool file is made), one write per 256 KiB and one close; nothing else.
 *   torvik_zu_floor SPOOL-DIR NEW-DIR
 * prints the seconds the writing took and the number of files. */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv)
{
  if (argc != 3) {
    fprintf(stderr, "usage: %s SPOOL-DIR NEW-DIR\n", argv[0]);
    return 2;
  }
  struct dirent** e;
  int n = scandir(argv[1], &e, NULL, alphasort), files = 0;
  if (n < 0) return perror(argv[1]), 1;
  char** data = calloc((size_t)n, sizeof *data);
  size_t* len = calloc((size_t)n, sizeof *len);
  char p[4096];
  for (int i = 0; i < n; i++) {
    if (e[i]->d_name[0] == '.') continue;
    snprintf(p, sizeof p, "%s/%s", argv[1], e[i]->d_name);
    int fd = open(p, O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return perror(p), 1;
    len[i] = (size_t)st.st_size;
    data[i] = malloc(len[i] + 1);
    if (read(fd, data[i], len[i]) != (ssize_t)len[i]) return perror(p), 1;
    close(fd);
  }
  struct timespec a, b;
  clock_gettime(CLOCK_MONOTONIC, &a);
  for (int i = 0; i < n; i++) {
    if (!data[i]) continue;
    snprintf(p, sizeof p, "%s/%s", argv[2], e[i]->d_name);
    int fd = open(p, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return perror(p), 1;
    for (size_t o = 0; o < len[i]; o += 262144)
      if (write(fd, data[i] + o, len[i] - o < 262144 ? len[i] - o : 262144) < 0) return perror(p), 1;
    close(fd);
    files++;
  }
  clock_gettime(CLOCK_MONOTONIC, &b);
  printf("%.4f %d\n", (double)(b.tv_sec - a.tv_sec) + (double)(b.tv_nsec - a.tv_nsec) / 1e9, files);
  return 0;
}
