/* The fetch floor for timings: fetches the targets read from standard input
 * (one per line) from HOST port 80, one after the other, each with one
 * HTTP/1.0 GET over a new connection, reading every byte until the server
 * closes, and keeping nothing.
 *
 *     fetch_loop HOST < targets
 */
#include <netdb.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: fetch_loop HOST < targets\n");
    return 2;
  }
  struct addrinfo hints = {0}, *address;
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  if (getaddrinfo(argv[1], "80", &hints, &address) != 0) {
    fprintf(stderr, "fetch_loop: %s does not resolve\n", argv[1]);
    return 1;
  }
  static char buffer[1 << 16];
  char target[8192];
  char request[9000];
  while (fgets(target, sizeof target, stdin) != NULL) {
    target[strcspn(target, "\n")] = '\0';
    const int length =
        snprintf(request, sizeof request, "GET %s HTTP/1.0\r\nHost: %s\r\n\r\n", target, argv[1]);
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0 || connect(fd, address->ai_addr, address->ai_addrlen) != 0) {
      fprintf(stderr, "fetch_loop: cannot connect for %s\n", target);
      return 1;
    }
    if (send(fd, request, (size_t)length, 0) != length) return 1;
    while (recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
    close(fd);
  }
  freeaddrinfo(address);
  return 0;
}
