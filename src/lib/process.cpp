/*
 * Ignores SIGPIPE and fills closed standard descriptors, lowest number first.
 */
#include "lib/process.hpp"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace zeft {

void prepare_process() {
  std::signal(SIGPIPE, SIG_IGN);
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1) {
      int null_fd = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      // open returns the lowest free number, usually fd itself, which must then stay open.
      if (null_fd >= 0 && null_fd != fd) {
        dup2(null_fd, fd);
        close(null_fd);
      }
    }
  }
}

}  // namespace zeft
