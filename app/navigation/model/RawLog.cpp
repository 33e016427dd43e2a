#include "RawLog.h"

#include <QIODevice>

namespace nav {

bool RawLog::Open(const QString &path)
{
    Close();
    m_file.setFileName(path);
    return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
}

void RawLog::Close()
{
    if (m_file.isOpen())
        m_file.close();
}

void RawLog::WriteRawLog(const QByteArray &text)
{
    if (!m_file.isOpen())
        return;
    m_file.write(text + '\r');
}

bool RawLogReader::fill()
{
    if (m_at < m_block.size())
        return true;
    m_block = m_device->read(64 * 1024);
    m_at = 0;
    return !m_block.isEmpty();
}

bool RawLogReader::Next(QByteArray &line)
{
    line.clear();
    bool tooLong = false;
    while (fill()) {
        const char c = m_block.at(m_at++);
        // CR, LF or both end a line; the empty "lines" between them are none.
        if (c == '\r' || c == '\n') {
            if (tooLong) {
                ++m_dropped;
                tooLong = false;
            } else if (!line.isEmpty()) {
                return true;
            }
            continue;
        }
        if (tooLong)
            continue;
        if (line.size() + 1 >= kMaxLine) {
            tooLong = true;
            line.clear();
            continue;
        }
        line += c;
    }
    if (tooLong)
        ++m_dropped;
    return !line.isEmpty();
}

} // namespace nav
