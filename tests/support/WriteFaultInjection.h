#pragma once

// Write-side faults for files under one folder, injected by a small shared
// library (libwrite_fault_injection.so) that stands in front of the C
// library's write, fsync, close, ftruncate, rename and link calls. A test
// program links it (or takes it through LD_PRELOAD) and arms one fault at a
// time; files elsewhere are never touched. Disarmed, every call goes straight through.
// A whole program takes it through LD_PRELOAD, armed from its start by
// WRITE_FAULT="<folder>:<diskfull|write|fsync|close|rename|slowfsync>[:<free bytes>|<ms>]".
extern "C" {

enum WriteFault {
    WriteFaultNone,
    // `freeBytes` more bytes fit, then ENOSPC (a short write first). As on a
    // real disk, only the bytes that grow a file take room, and a file cut
    // back with ftruncate gives its bytes back.
    WriteFaultDiskFull,
    WriteFaultWrite,      // every write fails with EIO
    WriteFaultFsync,      // fsync and fdatasync fail with EIO
    WriteFaultClose,      // close closes, then reports EIO
    WriteFaultRename,     // rename, renameat(2) and link onto the folder fail with EIO
    // fsync and fdatasync wait before they sync, as on a slow card: the
    // number given (as `freeBytes`) of milliseconds, or with 0 until
    // ReleaseSlowFsync() (or the disarm).
    WriteFaultSlowFsync,
};

// Arms `fault` for files whose path starts with `folder` (an absolute path).
void ArmWriteFault(const char *folder, enum WriteFault fault, long long freeBytes);
void DisarmWriteFault(void);
// How many calls the armed fault has failed (or slowed) so far.
long long WriteFaultsInjected(void);
// How many syncs wait under WriteFaultSlowFsync right now; lets them go on.
long long SlowFsyncsWaiting(void);
void ReleaseSlowFsync(void);
}
