#include "PrivateTerminals.h"

#include <sched.h>
#include <sys/mount.h>

namespace testsupport {

bool UsePrivateTerminals()
{
    if (::unshare(CLONE_NEWNS) != 0)
        return false;
    // Mounts made here stay in this process and its children.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    // Qt's serial port takes a lock file named after the terminal in
    // /var/lock. Every test process's terminals are numbered from 0, so
    // their lock files would be shared by name with every other test
    // process's and one would hold another's line: the lock files go private
    // with the terminals, or the terminals stay shared.
    if (::mount("tmpfs", "/var/lock", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "mode=1777") != 0)
        return false;
    if (::mount("devpts", "/dev/pts", "devpts", MS_NOSUID | MS_NOEXEC, "newinstance,ptmxmode=0666,mode=0620") != 0) {
        ::umount2("/var/lock", MNT_DETACH);
        return false;
    }
    // openpty() opens /dev/ptmx: it must be the new instance's, or the
    // terminal it makes is not found under /dev/pts.
    if (::mount("/dev/pts/ptmx", "/dev/ptmx", nullptr, MS_BIND, nullptr) != 0) {
        ::umount2("/dev/pts", MNT_DETACH);
        ::umount2("/var/lock", MNT_DETACH);
        return false;
    }
    return true;
}

} // namespace testsupport
