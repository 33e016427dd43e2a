#include "RawLog.h"
#include "LogFile.h"

#include "platform/FileState.h"
#include "platform/RegularFile.h"
#include "platform/TextLines.h"

#include <QIODevice>

#include <algorithm>

namespace nav {

bool RawLog::Open(const QString &path)
{
    Close();
    m_error.clear();
    m_size = 0;
    m_file.setFileName(path);
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return true;
    m_error = m_file.errorString();
    return false;
}

void RawLog::Close()
{
    if (m_file.isOpen())
        m_file.close();
}

bool RawLog::WriteRawLog(const QByteArray &text)
{
    if (!m_file.isOpen())
        return true;
    const QByteArray line = text + '\r';
    if (WriteAll(m_file.handle(), line, &m_error)) {
        m_size += line.size();
        return true;
    }
    // A cut packet text would play back as a broken one.
    CutBack(m_file.handle(), m_size);
    Close();
    return false;
}

bool PlayRawLog(const QString &path, const std::function<void(const QByteArray &)> &packet, QString *error)
{
    QFile in;
    if (!platform::OpenRegularFile(in, path, error))
        return false;
    const std::optional<platform::FileState> before = platform::FileStateOf(in.handle());
    if (const QString fault = platform::TextCodingFault(in.peek(4)); !fault.isEmpty()) {
        if (error)
            *error = fault;
        return false;
    }
    RawLogReader reader(&in);
    QByteArray line;
    while (reader.Next(line))
        packet(line);
    // The packets played are shown; a read that ended early is said.
    QString why = reader.ErrorText();
    if (why.isEmpty() && in.error() != QFileDevice::NoError)
        why = in.errorString();
    else if (why.isEmpty() && !platform::UnchangedSince(before, in.handle(), path))
        why = platform::ChangedWhileReadReason();
    if (!why.isEmpty() && error)
        *error = why;
    return why.isEmpty();
}

bool RawLogReader::fill()
{
    if (m_at < m_block.size())
        return true;
    m_block.resize(64 * 1024);
    const qint64 got = m_device->read(m_block.data(), m_block.size());
    // A read that fails is no end of the file.
    if (got < 0)
        m_error = m_device->errorString();
    m_block.resize(std::max<qint64>(got, 0));
    m_at = 0;
    // A byte order mark in front is no part of the first packet.
    if (!m_started && m_block.startsWith(platform::kUtf8ByteOrderMark))
        m_at = platform::kUtf8ByteOrderMark.size();
    m_started = true;
    return m_at < m_block.size() || (got > 0 && fill());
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
    if (!m_error.isEmpty())
        line.clear();
    return !line.isEmpty();
}

} // namespace nav
