/*
 * Wraps OpenSSL's Ed25519 calls for making key pairs, deriving a public key, signing and
 * verifying, all on raw byte arrays. Each OpenSSL object is held by a unique_ptr whose deleter
 * calls the matching free function, so a throw or early return still releases it. Key generation,
 * key derivation and signing throw CryoError on a wrong key size or any refusal by the library;
 * verify never throws and answers false instead.
 */
#include "update/UpdateSignature.h"

#include "base/CryoError.h"

#include <openssl/evp.h>

#include <memory>

#ifndef CRYO_UPDATE_PUBLIC_KEY
// The build passes the base64 key text as this macro; this definition only lets the file compile
// when the build gives none.
#define CRYO_UPDATE_PUBLIC_KEY ""
#endif

namespace UpdateSignature {

namespace {

// Deleters for the unique_ptr aliases, one per OpenSSL type, each calling that type's own free
// function.
struct PkeyFree
{
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree
{
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};
struct PkeyCtxFree
{
    void operator()(EVP_PKEY_CTX *c) const { EVP_PKEY_CTX_free(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// OpenSSL takes unsigned char pointers; the pointer is only good while the array lives unchanged.
const unsigned char *bytes(const QByteArray &b)
{
    return reinterpret_cast<const unsigned char *>(b.constData());
}

// The size is checked before OpenSSL reads the buffer, so a short array is never read past its
// end.
Pkey privateKey(const QByteArray &key)
{
    if (key.size() != PrivateKeySize)
        throw CryoError(QStringLiteral("A signing key has %1 bytes, not %2.").arg(key.size()).arg(PrivateKeySize));
    Pkey pkey(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, bytes(key), size_t(key.size())));
    if (!pkey)
        throw CryoError(QStringLiteral("The signing key is not usable."));
    return pkey;
}

QByteArray rawPublicKey(EVP_PKEY *pkey)
{
    QByteArray out(PublicKeySize, Qt::Uninitialized);
    // The length goes in as the buffer's capacity and comes back as the bytes written, so both the
    // return value and the length are checked.
    size_t len = size_t(out.size());
    if (EVP_PKEY_get_raw_public_key(pkey, reinterpret_cast<unsigned char *>(out.data()), &len) != 1
        || len != size_t(PublicKeySize))
        throw CryoError(QStringLiteral("The public key could not be read from the key pair."));
    return out;
}

} // namespace

QByteArray builtInPublicKey()
{
    // Any text that does not decode to exactly 32 bytes gives an empty key, which verify refuses
    // for every signature.
    const QByteArray key = QByteArray::fromBase64(QByteArrayLiteral(CRYO_UPDATE_PUBLIC_KEY).trimmed());
    return key.size() == PublicKeySize ? key : QByteArray();
}

KeyPair generateKeyPair()
{
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
    EVP_PKEY *raw = nullptr;
    // raw is owned by the Pkey only once keygen has succeeded; on a failure it was never set, so
    // nothing leaks.
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1)
        throw CryoError(QStringLiteral("No key pair could be made."));
    Pkey pkey(raw);
    KeyPair pair;
    pair.privateKey = QByteArray(PrivateKeySize, Qt::Uninitialized);
    size_t len = size_t(PrivateKeySize);
    if (EVP_PKEY_get_raw_private_key(pkey.get(), reinterpret_cast<unsigned char *>(pair.privateKey.data()), &len) != 1
        || len != size_t(PrivateKeySize))
        throw CryoError(QStringLiteral("The private key could not be read from the key pair."));
    pair.publicKey = rawPublicKey(pkey.get());
    return pair;
}

QByteArray publicKeyOf(const QByteArray &key)
{
    return rawPublicKey(privateKey(key).get());
}

QByteArray sign(const QByteArray &key, const QByteArray &data)
{
    Pkey pkey = privateKey(key);
    MdCtx ctx(EVP_MD_CTX_new());
    QByteArray signature(SignatureSize, Qt::Uninitialized);
    size_t len = size_t(signature.size());
    // Ed25519 signs the message itself, in one pass, with no separate digest.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1
        || EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &len, bytes(data),
                          size_t(data.size())) != 1
        || len != size_t(SignatureSize))
        throw CryoError(QStringLiteral("The file could not be signed."));
    return signature;
}

// Every failing step, from the size checks to a bad signature, short-circuits to false; only a
// return of 1 from EVP_DigestVerify counts as good.
bool verify(const QByteArray &publicKey, const QByteArray &data, const QByteArray &signature)
{
    if (publicKey.size() != PublicKeySize || signature.size() != SignatureSize)
        return false;
    Pkey pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(publicKey), size_t(publicKey.size())));
    MdCtx ctx(EVP_MD_CTX_new());
    return pkey && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) == 1
           && EVP_DigestVerify(ctx.get(), bytes(signature), size_t(signature.size()), bytes(data),
                               size_t(data.size())) == 1;
}

} // namespace UpdateSignature
