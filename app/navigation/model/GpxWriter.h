#pragma once

#include <QFile>
#include <QString>

// The GPX track writer: one file at a time, written line by line (CR LF) in
// the fixed layout the logger's files have, UTF-8, flushed whenever the caller
// asks (the logger does after every point) with the file's closing lines. Element names lose ",<>[]";
// values are escaped, so any text makes a well-formed file. A write that
// fails (a full disk) leaves the file as the last flush left it: every point
// flushed before, and the closing lines.
namespace nav {

enum class GpxWriterState { Closed = 0, FileOpen = 1, TrackOpen = 2, SegmentOpen = 3, PointOpen = 4 };

class GpxWriter {
public:
    GpxWriter() = default;
    GpxWriter(const GpxWriter &) = delete;
    GpxWriter &operator=(const GpxWriter &) = delete;
    ~GpxWriter() { CloseFile(); }

    // Each operation answers false when it wrote nothing: while CloseFile
    // runs, or when the file could not be created or written. Lines reach
    // the disk at Flush and CloseFile. A failure drops the file (the state is
    // Closed again); ErrorText() tells the system's reason.
    bool CreateFile(const QString &path, const QString &version, const QString &description);
    bool AddPoint(const QString &lat, const QString &lon);
    bool AddData(const QString &name, const QString &value);
    bool AddExtData(const QString &name, const QString &value);
    bool CloseFile();
    // Hands what was written to the system, followed by the lines that
    // would close the file, so the file on disk is whole at any time.
    bool Flush();

    GpxWriterState State() const { return m_state; }
    bool ExtensionsOpen() const { return m_extensionsOpen; }
    bool Closing() const { return m_closing; }
    QString Path() const { return m_path; }
    QString ErrorText() const { return m_errorText; }

    // The address the metadata's link names (a setting of the caller).
    QString LinkAddress;

    // An element name as the writer writes it: ",<>[]" become "_".
    static QString CleanName(const QString &name);
    // Text with what no XML 1.0 file may hold (control characters but tab,
    // lone surrogates) as U+FFFD: the text a reader gets back.
    static QString XmlText(const QString &text);
    // XmlText with "&", "<" and ">" (in attributes also '"') escaped.
    static QString EscapeText(const QString &text);
    static QString EscapeAttribute(const QString &text);

private:
    void line(const QString &text);
    void openTrack();
    void openSegment();
    void closeSegment();
    void closeTrack();
    void closePoint();
    bool fail();
    // Writes the pending lines and `tail` where the last whole state ended;
    // on failure restores that state's tail there.
    bool writeOut(const QByteArray &tail);

    QFile m_file;
    QString m_path;
    GpxWriterState m_state = GpxWriterState::Closed;
    bool m_extensionsOpen = false;
    bool m_closing = false;
    // Lines not yet on disk, and where the disk's whole part ends with the
    // closing lines that follow it there.
    QByteArray m_pending;
    qint64 m_wholeEnd = 0;
    QByteArray m_wholeTail;
    QString m_errorText;
};

// Whether `name` can stand as an element name for the common XML readers
// (the first XML 1.0 name rules; no namespace prefix).
bool IsXmlName(const QString &name);

} // namespace nav
