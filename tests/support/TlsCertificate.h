#pragma once

// A self-signed certificate for 127.0.0.1, made by openssl in a test's
// folder: the server loads its key and certificate from one PEM file, a
// client that trusts the certificate file reaches it.
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

struct TlsCertificate {
    QString serverPem;     // key and certificate, for the server
    QString certificate;   // the certificate alone, to trust
    bool Made() const { return !serverPem.isEmpty(); }
};

inline TlsCertificate MakeTlsCertificate(const QTemporaryDir &dir)
{
    const QString key = dir.filePath(QStringLiteral("tls-key.pem")), cert = dir.filePath(QStringLiteral("tls-cert.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj",
                   "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0)
        return {};
    QFile pem(dir.filePath(QStringLiteral("tls-server.pem")));
    if (!pem.open(QIODevice::WriteOnly))
        return {};
    for (const QString &part : {key, cert}) {
        QFile f(part);
        if (!f.open(QIODevice::ReadOnly) || pem.write(f.readAll()) <= 0)
            return {};
    }
    return pem.flush() ? TlsCertificate{pem.fileName(), cert} : TlsCertificate{};
}
