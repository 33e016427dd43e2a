#pragma once

#include <QByteArray>
#include <QFile>

// A memory figure of this process in kB from /proc/self/status ("VmRSS:"),
// -1 when unknown.
inline long StatusKb(const QByteArray &field)
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The resident memory of this process in kB (VmRSS), -1 when unknown.
inline long ResidentKb() { return StatusKb("VmRSS:"); }

// The peak resident memory of this process in kB (VmHWM), -1 when unknown.
inline long PeakResidentKb() { return StatusKb("VmHWM:"); }
