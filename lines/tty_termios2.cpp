// Linux termios2: bit rates outside the B* constants.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cstdint>

namespace lines::detail {

bool set_custom_rate(int fd, std::uint32_t rate) {
  struct termios2 t {};
  if (::ioctl(fd, TCGETS2, &t) != 0) return false;
  // The input speed has its own CBAUD field, shifted by IBSHIFT; BOTHER in both makes the kernel
  // take the numbers below.
  t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = rate;
  t.c_ospeed = rate;
  if (::ioctl(fd, TCSETS2, &t) != 0) return false;
  // A driver may settle on another rate without an error, so it is read back.
  struct termios2 check {};
  return ::ioctl(fd, TCGETS2, &check) == 0 && check.c_ospeed == rate;
}

std::uint32_t current_rate(int fd) {
  struct termios2 t {};
  if (::ioctl(fd, TCGETS2, &t) != 0) return 0;
  return t.c_ospeed;
}

}  // namespace lines::detail
