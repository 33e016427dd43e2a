#pragma once

// Runs a piece of a test as a user that is not root, whoever runs the test:
// run as root (as CI may), the piece runs in a child process that has given
// up root for the user "nobody"; run as anyone else, it runs in place. File
// permissions only hold for such a user: root may write a read-only file.
#include <QByteArray>
#include <QString>

#include <cerrno>

#include <functional>

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

struct OrdinaryUser {
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    bool switched = false;   // the pieces run as another user than the test
};

inline OrdinaryUser TheOrdinaryUser()
{
    OrdinaryUser user;
    if (::geteuid() != 0)
        return user;
    if (const passwd *pw = ::getpwnam("nobody")) {
        user.uid = pw->pw_uid;
        user.gid = pw->pw_gid;
        user.switched = true;
    }
    return user;
}

struct PieceResult {
    bool ok = false;
    QString why;
    bool ran = false;   // false: the child could not become the user, or died
};

// `piece` returns whether it did its work and, when not, why.
inline PieceResult RunAsOrdinaryUser(const std::function<bool(QString &why)> &piece)
{
    const OrdinaryUser user = TheOrdinaryUser();
    PieceResult result;
    if (!user.switched) {
        result.ok = piece(result.why);
        result.ran = true;
        return result;
    }
    int fds[2];
    if (::pipe(fds) != 0)
        return result;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        if (::setgroups(0, nullptr) != 0 || ::setresgid(user.gid, user.gid, user.gid) != 0
            || ::setresuid(user.uid, user.uid, user.uid) != 0)
            ::_exit(2);
        QString why;
        const bool ok = piece(why);
        const QByteArray answer = (ok ? QByteArray("1") : QByteArray("0")) + why.toUtf8();
        const bool sent = ::write(fds[1], answer.constData(), size_t(answer.size())) == answer.size();
        ::_exit(sent ? 0 : 3);
    }
    ::close(fds[1]);
    QByteArray answer;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        answer.append(buffer, n);
    }
    ::close(fds[0]);
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && !answer.isEmpty()) {
        result.ran = true;
        result.ok = answer.front() == '1';
        result.why = QString::fromUtf8(answer.mid(1));
    }
    return result;
}
