#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QFile;

// An INI file reader/writer that behaves like the classic Windows profile
// functions: section and key names are found without regard to case, values
// are trimmed, and writing a key replaces its value in place and keeps the rest
// of the file (comments, order, blank lines) as it was. Names are trimmed as
// text, in the file as in the calls.
// Writes change the text in memory; the file is written once for all of them,
// by UpdateFile(), by the close of the outermost BeginUpdate/EndUpdate or when
// the object goes, always to a temporary file that then replaces the old one,
// so a failure never leaves half a file.
// Files are Windows-1252 text; lines end in CR LF unless the file used LF.
// A file that begins with a UTF-8 byte order mark is UTF-8 text: its values
// are read and written as UTF-8 and the mark is kept on a write; and
// a file of CR line ends reads as the same file with LF line ends.
// A file that changes while it is read is refused.
// Sections and keys are found through hash tables: a lookup costs the same
// however many sections the file holds.
namespace platform {

// The longest line read, line end left out: far more than any line of the
// program's files needs. A longer line ends the read and refuses the file.
constexpr qsizetype kMaxIniLineLength = 64 * 1024;

// The largest file read when the caller names no limit of its own: far more
// than any INI file of the program holds. A larger file is refused by its
// size before a byte of it is read.
constexpr qint64 kMaxIniFileBytes = 1 << 20;

class TIniFile {
public:
    // Fresh: starts empty, ignoring a file of that name; the first write
    // replaces that file whole (CR LF line ends).
    // InMemory: as Fresh, but no file is ever written; Text() holds what
    // one would.
    // `maxBytes`: the largest file read (see Refused()).
    enum Start { Read, Fresh, InMemory };
    explicit TIniFile(const QString &fileName, Start start = Read, qint64 maxBytes = kMaxIniFileBytes);
    // Reads only the named sections, for lookups: the first section of each
    // name (the only one a lookup finds), and the file no further than the
    // end of the last of them. A file far larger than what is looked up in it
    // is so never held whole. Writes are refused: the file would lose what
    // was left out.
    TIniFile(const QString &fileName, const QStringList &sections, qint64 maxBytes = kMaxIniFileBytes);
    // The file is larger than `maxBytes` (checked before reading, and again
    // while reading, for a file that grows), or either reader meets a line
    // longer than kMaxIniLineLength: the file is refused. It then reads as
    // empty and takes no writes, which would lose what it holds. Callers that
    // read a file the user chose say so. A FIFO, device or folder is
    // refused as too large: nothing of it is read and nothing waits for it.
    // A file that is there but cannot be opened or read to its end is
    // refused too (see ReadError()); only a file that is not there reads as
    // empty and may be written.
    bool Refused() const { return m_refusedLine > 0 || m_tooLarge || !m_readError.isEmpty(); }
    // The system's reason ("Permission denied") when the file is there but
    // could not be opened or read; empty otherwise.
    const QString &ReadError() const { return m_readError; }
    // Refused by its size.
    bool TooLarge() const { return m_tooLarge; }
    // The limit of this file's size, as given.
    qint64 MaxBytes() const { return m_maxBytes; }
    // The number of the line too long, from 1; 0 when none was.
    qint64 RefusedLine() const { return m_refusedLine; }
    ~TIniFile();

    const QString &FileName() const { return m_fileName; }

    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    int ReadInteger(const QString &section, const QString &key, int def) const;
    double ReadFloat(const QString &section, const QString &key, double def) const;
    bool ReadBool(const QString &section, const QString &key, bool def) const;

    // A failed file write shows in UpdateFile() and LastWriteOk(), not here.
    // A section, key or value that would not read back as one line of its
    // own (a line feed in any, a ']' in a section name, an entry that reads
    // as a header or a comment) is refused: WriteString returns false, writes
    // nothing, and the file is not written again by this object, which
    // would lose that value while saying it was saved.
    // So is one with a character Windows-1252 has no code for, which would
    // read back as '?'; WriteRefusal() then names it.
    // Numbers are written as plain decimals, never with an exponent.
    bool WriteString(const QString &section, const QString &key, const QString &value);
    bool WriteInteger(const QString &section, const QString &key, int value);
    bool WriteFloat(const QString &section, const QString &key, double value);
    bool WriteBool(const QString &section, const QString &key, bool value);

    // A value of `key` in `section` that goes into a field of `min`..`max`:
    // `def` when the key is not there; nothing when its value is no whole
    // number in that range (read as ReadInteger reads one), with `refusal`
    // naming the key, the value, its line and the range. A value is never
    // cut to fit.
    std::optional<int> ReadIntegerIn(const QString &section, const QString &key, int def, int min, int max,
                                     QString *refusal) const;
    // The line, from 1, that holds `key` in `section`, as the file was read;
    // 0 when it holds none (or only some sections were read).
    qint64 KeyLine(const QString &section, const QString &key) const;

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QStringList ReadSection(const QString &section) const;   // key names in file order
    QStringList ReadSections() const;
    bool EraseSection(const QString &section);
    bool DeleteKey(const QString &section, const QString &key);

    void BeginUpdate();
    bool EndUpdate();
    // Writes the file now if anything changed since its last write; false on failure.
    bool UpdateFile();

    // Why a value was refused for a character the file cannot hold; empty
    // when none was. The write's error (LastWriteError) says the same.
    const QString &WriteRefusal() const { return m_writeRefusal; }
    // Whether the last write reached the disk.
    bool LastWriteOk() const { return m_lastWriteOk; }
    // The system's reason the last write failed; empty after one that did not.
    const QString &LastWriteError() const { return m_lastWriteError; }
    // The file's text as the next write writes it.
    QByteArray Text() const;
    // How often this object wrote (or tried to write) its file.
    int FileWrites() const { return m_fileWrites; }
    // How many lines lookups have looked at, reading the file apart: a
    // section's lines once, when a key is first looked up in it.
    qint64 LinesLookedAt() const { return m_linesLookedAt; }

private:
    // A header and its lines up to the next header. The lines before the
    // first header are a section without a header, never looked up.
    struct Section {
        QByteArray header;
        QList<QByteArray> lines;
        bool erased = false;
        // Folded key name -> its first entry in `lines`; built on the first
        // lookup of a key in the section.
        mutable QHash<QByteArray, qsizetype> keys;
        mutable bool keysIndexed = false;
    };
    void addLine(const QByteArray &line);                           // the next line of the file
    qsizetype findSection(const QString &section) const;            // index in m_sections, -1
    qsizetype findKey(const Section &s, const QString &key) const;  // index in its lines, -1
    static void forgetKeys(const Section &s);
    Section &lastSection();                                         // the last not erased
    bool changed();
    void refuseLine(qint64 line);
    void refuseSize();
    void refuseRead(const QString &reason);
    void refuse(qint64 longLine, bool tooLarge, const QString &error); // why a read ended early
    bool openToRead(QFile &file, const QString &fileName);
    void indexSections();                          // m_sectionIndex anew
    QString decoded(QByteArrayView bytes) const;   // a value's bytes as text
    QByteArray encoded(const QString &text) const; // and back

    QString m_fileName;
    std::vector<Section> m_sections;
    // Folded section name -> the first section of that name that is not erased.
    QHash<QByteArray, qsizetype> m_sectionIndex;
    mutable qint64 m_linesLookedAt = 0;
    qint64 m_maxBytes = kMaxIniFileBytes;
    bool m_tooLarge = false;
    bool m_crlf = true;
    bool m_mark = false; // the file began with a UTF-8 byte order mark
    bool m_partial = false;
    qint64 m_refusedLine = 0;
    QString m_readError;
    int m_batch = 0;
    bool m_dirty = false;
    bool m_lastWriteOk = true;
    bool m_writeRefused = false;
    QString m_writeRefusal;   // why the first value refused for its characters was
    QString m_lastWriteError;
    bool m_inMemory = false;
    int m_fileWrites = 0;
};

// Why a file was refused, in words, for readers that give one reason: the
// system's reason, the line too long, or the size; empty when the file was
// read.
QString RefusalReason(const TIniFile &ini);

// A text as a file value that reads back as it was. The reader trims a value
// and takes one pair of quotes off it, so a text with blanks at its edges, or
// one that is itself quoted, is written in quotes. A line feed cannot be
// carried by a line of the file: it would end the line and start another,
// which could read as a section of its own; it is written as a blank.
QString QuotedIniValue(QString text);

} // namespace platform
