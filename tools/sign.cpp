// The maker's side of the program's self-update: makes the Ed25519 key pair
// and signs program files for the update server.
//
//   cryoledger-sign keygen KEYFILE         new key pair; the private key goes to KEYFILE
//                                          (owner-only), the public key to the output
//   cryoledger-sign public KEYFILE         the public key of KEYFILE again
//   cryoledger-sign sign KEYFILE FILE      writes FILE.sig beside FILE
//   cryoledger-sign verify PUBLICKEY FILE  checks FILE.sig against a public key
//
// Keys are base64 text; FILE.sig holds the raw 64-byte signature.

#include "base/CryoError.h"
#include "update/UpdateSignature.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

namespace {

int usage()
{
    std::fputs("usage: cryoledger-sign keygen KEYFILE\n"
               "       cryoledger-sign public KEYFILE\n"
               "       cryoledger-sign sign KEYFILE FILE\n"
               "       cryoledger-sign verify PUBLICKEY FILE\n",
               stderr);
    return 2;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw CryoError(QStringLiteral("Unable to read %1: %2").arg(path, f.errorString()));
    return f.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions permissions)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(permissions) || f.write(bytes) != bytes.size()
        || !f.commit())
        throw CryoError(QStringLiteral("Unable to write to %1: %2").arg(path, f.errorString()));
}

QByteArray privateKeyFrom(const QString &keyFile)
{
    const QByteArray key = QByteArray::fromBase64(readFile(keyFile).trimmed());
    if (key.size() != UpdateSignature::PrivateKeySize)
        throw CryoError(QStringLiteral("%1 holds no signing key.").arg(keyFile));
    return key;
}

void print(const QByteArray &line)
{
    std::fputs((line + '\n').constData(), stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QFile::decodeName(argv[i]);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    try {
        if (command == QLatin1String("keygen") && args.size() == 1) {
            if (QFile::exists(args[0]))
                throw CryoError(QStringLiteral("%1 exists already; a key is never overwritten.").arg(args[0]));
            const UpdateSignature::KeyPair pair = UpdateSignature::generateKeyPair();
            writeFile(args[0], pair.privateKey.toBase64() + '\n', QFile::ReadOwner | QFile::WriteOwner);
            print(pair.publicKey.toBase64());
            return 0;
        }
        if (command == QLatin1String("public") && args.size() == 1) {
            print(UpdateSignature::publicKeyOf(privateKeyFrom(args[0])).toBase64());
            return 0;
        }
        if (command == QLatin1String("sign") && args.size() == 2) {
            const QByteArray signature = UpdateSignature::sign(privateKeyFrom(args[0]), readFile(args[1]));
            writeFile(args[1] + QStringLiteral(".sig"), signature,
                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
            return 0;
        }
        if (command == QLatin1String("verify") && args.size() == 2) {
            const QByteArray publicKey = QByteArray::fromBase64(args[0].toLatin1());
            if (UpdateSignature::verify(publicKey, readFile(args[1]), readFile(args[1] + QStringLiteral(".sig")))) {
                print("good signature");
                return 0;
            }
            std::fputs("BAD signature\n", stderr);
            return 1;
        }
    } catch (const CryoError &e) {
        std::fputs((e.message().toLocal8Bit() + '\n').constData(), stderr);
        return 1;
    }
    return usage();
}
