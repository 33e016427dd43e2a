// Reads the line speed with the termios2 interface, which also reports
// speeds set through the custom-speed path (256000 bit/s). Kept apart because
// <asm/termbits.h> clashes with <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace sim {
int ReadPtySpeed(int fd, int *stopBits)
{
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0)
        return 0;
    if (stopBits)
        *stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    return int(t.c_ospeed);
}
} // namespace sim
