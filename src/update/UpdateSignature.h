#pragma once

#include <QByteArray>
#include <QString>

// The maker's signature on a program file: Ed25519 over the whole file.
// Keys are the raw 32-byte forms, signatures the raw 64 bytes; text forms
// (the build setting, the signing tool's files) are base64 of those.
namespace UpdateSignature {

inline constexpr int PublicKeySize = 32;
inline constexpr int PrivateKeySize = 32;
inline constexpr int SignatureSize = 64;

// The public key this program was built with (the build setting
// CRYOLEDGER_UPDATE_PUBLIC_KEY); empty when the build was given none, and
// then no download is ever taken for the program.
QByteArray builtInPublicKey();

struct KeyPair
{
    QByteArray publicKey;
    QByteArray privateKey;
};
// Throws CryoError when the crypto library refuses.
KeyPair generateKeyPair();
// The public key that belongs to a private key; throws CryoError on a wrong size.
QByteArray publicKeyOf(const QByteArray &privateKey);
// Throws CryoError on a key of the wrong size.
QByteArray sign(const QByteArray &privateKey, const QByteArray &data);
// False for anything but a good signature by that key: a key or signature of
// the wrong size, an empty key included.
bool verify(const QByteArray &publicKey, const QByteArray &data, const QByteArray &signature);

} // namespace UpdateSignature
