#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

// The one way the program writes a file. The content goes to a new file
// beside the target; only when every byte of it has been written, synced to
// the disk and closed without error does it take the target's place. On any
// failure the new file is removed, the old one stays as it was, and the
// system's own reason ("No space left on device") is kept.
//
// The new file is named ".<name>.<pid>.<tag>" and locked while written: a
// save finds the new files of earlier saves to the same target whose writer
// was killed (its process gone, the lock free) and removes them.
//
// QSaveFile is not used: in Qt 6.4 its commit() reports success when the
// last buffered write fails, and then renames a cut file over the old one.
namespace platform {

class FileSave {
public:
    // Replace: the new file takes the place of any old one: of the file at
    // the end of a chain of symbolic links, which all stay links. A loop,
    // a file the user may not write and anything but a regular file are
    // refused with the reason; the old file's mode and, where the system
    // lets the user, its owner and group pass to the new one. NewOnly: it never replaces a file, not even one
    // made meanwhile by another process; when the name is taken Commit()
    // fails and NameTaken() says so.
    enum Mode { Replace, NewOnly };
    explicit FileSave(const QString &path, Mode mode = Replace);
    ~FileSave();   // cancels what was not committed
    FileSave(const FileSave &) = delete;
    FileSave &operator=(const FileSave &) = delete;

    // Creates the new file; false with the reason when it cannot be made.
    bool Open();
    // Adds bytes to the new file; false on the first failure, after which
    // nothing more is written and Commit() fails.
    bool Write(const QByteArray &bytes);
    bool Write(const char *data, qint64 size);
    // Syncs, closes and puts the new file in the target's place. A `cancel`
    // set before the new file takes the old one's place (also while the
    // sync runs) removes it instead: false, and Cancelled() says so.
    bool Commit(const std::atomic<bool> *cancel = nullptr);
    // Removes the new file; the target stays as it was.
    void Cancel();

    bool NameTaken() const { return m_nameTaken; }
    // Commit() ended on its cancel: the old file stays, no failure is kept.
    bool Cancelled() const { return m_cancelled; }
    // The system's reason for the first failure; empty while none.
    const QString &ErrorString() const { return m_error; }
    const QString &FileName() const { return m_path; }

private:
    bool fail(int error);
    bool finish();

    QString m_path;      // the file written (the end of a chain of links when replacing)
    Mode m_mode;
    QString m_tempPath;  // the new file, until it takes the target's place
    int m_fd = -1;
    bool m_failed = false;
    bool m_nameTaken = false;
    bool m_cancelled = false;
    QString m_error;
};

// Writes `content` as the whole new content of `path` (see FileSave).
// False with the reason in `error` when the old file stays.
bool SaveFileWhole(const QString &path, const QByteArray &content, QString *error = nullptr);

// Writes `content` to a file that did not exist: `path` when free, else the
// first free of "<stem>_2<suffix>", "<stem>_3<suffix>"... Never replaces a
// file, not even one made meanwhile by another process. `path` becomes the
// name written. False with the reason in `error` when nothing was written.
bool SaveNewFile(QString &path, const QByteArray &content, QString *error = nullptr);

// Puts `written`, a file already whole on the disk beside `path`, in the
// place of `path` as FileSave::Commit does (see Replace); where the file at
// the end of `path`'s links lies on another file system, a copy of it does.
// False with the reason in `error` when the old file stays; `written` is
// then left.
bool ReplaceFileWith(const QString &path, const QString &written, QString *error = nullptr);

// Gives the file open as `fd`, written by another writer (Qt's own) as the
// new text of `path`, the access control list and extended attributes of
// the file at the end of `path`'s links, as a save does (see Replace).
// Empty, or the reason when the list could not be given.
QString KeepAttributesOf(const QString &path, int fd);

} // namespace platform
