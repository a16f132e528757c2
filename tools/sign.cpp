// The maker's side of the program's self-update: makes the Ed25519 key pair
// and signs program files for the update server.
//
//   cryoledger-sign keygen KEYFILE               new key pair; the private key goes to KEYFILE
//                                                (owner-only), the public key to the output
//   cryoledger-sign public KEYFILE               the public key of KEYFILE again
//   cryoledger-sign sign KEYFILE FILE VERSION    writes beside FILE: FILE.manifest (version,
//                                                size and SHA-256 of FILE), FILE.manifest.sig,
//                                                and FILE.sig, the whole file's signature, for
//                                                installations made before the manifest existed
//   cryoledger-sign verify PUBLICKEY FILE        checks FILE.manifest.sig and FILE against it
//
// Keys are base64 text; the .sig files hold raw 64-byte signatures.

#include "base/CryoError.h"
#include "update/SelfUpdate.h"
#include "update/UpdateSignature.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

namespace {

// Returns 2 so that wrong usage can be told apart from a failed command, which returns 1.
int usage()
{
    std::fputs("usage: cryoledger-sign keygen KEYFILE\n"
               "       cryoledger-sign public KEYFILE\n"
               "       cryoledger-sign sign KEYFILE FILE VERSION\n"
               "       cryoledger-sign verify PUBLICKEY FILE\n",
               stderr);
    return 2;
}

// Reads the whole file into memory. On failure it throws a CryoError with the path and the reason,
// which main prints.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw CryoError(QStringLiteral("Unable to read %1: %2").arg(path, f.errorString()));
    return f.readAll();
}

// QSaveFile replaces the target only when commit succeeds, so a failed or short write leaves any
// earlier file in place. The permissions are set before any bytes are written.
void writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions permissions)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(permissions) || f.write(bytes) != bytes.size()
        || !f.commit())
        throw CryoError(QStringLiteral("Unable to write to %1: %2").arg(path, f.errorString()));
}

QByteArray privateKeyFrom(const QString &keyFile)
{
    // Trims the file first because keygen writes the key with a trailing newline. The size check
    // is the only test that the decoded bytes are a key.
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
    // Arguments are decoded with the local file-name encoding so that paths open as they were
    // given.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QFile::decodeName(argv[i]);
    if (args.isEmpty())
        return usage();
    // The command is removed from the list, so each branch checks only the count of its own
    // operands. A wrong count falls through to the usage message at the end.
    const QString command = args.takeFirst();
    try {
        if (command == QLatin1String("keygen") && args.size() == 1) {
            // Refuses to run if the key file exists, because writeFile would replace it.
            if (QFile::exists(args[0]))
                throw CryoError(QStringLiteral("%1 exists already; a key is never overwritten.").arg(args[0]));
            const UpdateSignature::KeyPair pair = UpdateSignature::generateKeyPair();
            // Only the owner may read or write the private key; the public key is printed for use
            // elsewhere.
            writeFile(args[0], pair.privateKey.toBase64() + '\n', QFile::ReadOwner | QFile::WriteOwner);
            print(pair.publicKey.toBase64());
            return 0;
        }
        if (command == QLatin1String("public") && args.size() == 1) {
            print(UpdateSignature::publicKeyOf(privateKeyFrom(args[0])).toBase64());
            return 0;
        }
        if (command == QLatin1String("sign") && args.size() == 3) {
            const QByteArray key = privateKeyFrom(args[0]);
            const QString file = args[1];
            int version = 0;
            if (!SelfUpdate::parseVersion(args[2].toLatin1(), &version))
                throw CryoError(QStringLiteral("%1 is not a version number.").arg(args[2]));
            QString why;
            // Computes the file's size and SHA-256 for the manifest; on failure, why holds the
            // reason.
            const std::optional<SelfUpdate::Manifest> manifest = SelfUpdate::Manifest::ofFile(file, version, &why);
            if (!manifest)
                throw CryoError(why);
            // Oversized files are refused before any output file is written.
            if (manifest->size > SelfUpdate::MaxProgramBytes)
                throw CryoError(QStringLiteral("%1 is larger than a program file may be (%2 bytes).")
                                    .arg(file)
                                    .arg(SelfUpdate::MaxProgramBytes));
            // Output files can be read by anyone but changed only by the owner.
            const QFile::Permissions everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
            const QByteArray text = manifest->text();
            writeFile(file + QLatin1String(SelfUpdate::ManifestSuffix), text, everyone);
            // The manifest's signature covers signedMessage(text), not the raw text, and the
            // verify branch checks it against that same message.
            writeFile(file + QLatin1String(SelfUpdate::ManifestSuffix) + QLatin1String(SelfUpdate::SignatureSuffix),
                      UpdateSignature::sign(key, SelfUpdate::signedMessage(text)), everyone);
            writeFile(file + QLatin1String(SelfUpdate::SignatureSuffix), UpdateSignature::sign(key, readFile(file)),
                      everyone);
            return 0;
        }
        if (command == QLatin1String("verify") && args.size() == 2) {
            const QByteArray publicKey = QByteArray::fromBase64(args[0].toLatin1());
            const QString file = args[1];
            const QString manifestFile = file + QLatin1String(SelfUpdate::ManifestSuffix);
            const QByteArray text = readFile(manifestFile);
            const QByteArray signature = readFile(manifestFile + QLatin1String(SelfUpdate::SignatureSuffix));
            // The manifest's signature is checked before its text is parsed, so only signed
            // content is read as a version, size and hash.
            if (!UpdateSignature::verify(publicKey, SelfUpdate::signedMessage(text), signature)) {
                std::fputs("BAD signature on the manifest\n", stderr);
                return 1;
            }
            QString why;
            const std::optional<SelfUpdate::Manifest> manifest = SelfUpdate::Manifest::parse(text, &why);
            if (!manifest)
                throw CryoError(why);
            // Reads the file using the manifest's own version, so only the size and SHA-256 can
            // differ.
            const std::optional<SelfUpdate::Manifest> actual = SelfUpdate::Manifest::ofFile(file, manifest->version, &why);
            if (!actual)
                throw CryoError(why);
            if (actual->size != manifest->size || actual->sha256 != manifest->sha256) {
                std::fputs("BAD: the file is not the one the manifest names\n", stderr);
                return 1;
            }
            // The whole-file signature is checked too, because older installations rely on
            // FILE.sig rather than the manifest.
            if (!UpdateSignature::verify(publicKey, readFile(file), readFile(file + QLatin1String(SelfUpdate::SignatureSuffix)))) {
                std::fputs("BAD signature in the file's .sig (for older installations)\n", stderr);
                return 1;
            }
            print("good signature, version " + QByteArray::number(manifest->version));
            return 0;
        }
    } catch (const CryoError &e) {
        // Errors are printed in the local encoding and end with exit code 1, the same code as a
        // bad signature.
        std::fputs((e.message().toLocal8Bit() + '\n').constData(), stderr);
        return 1;
    }
    return usage();
}
