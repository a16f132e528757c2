/*
 * Stores and checks passwords as PBKDF2-HMAC-SHA256 values in the form marker, base-36 iteration
 * count, base64 salt and base64 key, each part separated by '$'. parse accepts only the exact
 * canonical form, and verify recomputes the key from it. verify also accepts an empty stored value
 * for an empty entry, and a stored value without the marker as clear text. needsRehash marks such
 * clear values and lower counts for hashing anew.
 */
#include "users/PasswordHash.h"

#include "base/CryoError.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <optional>

namespace {

const QString Marker = QStringLiteral("$p5$");

// 8 + 18 bytes give 11 + 24 base64 characters without padding, which with the
// marker and the iteration count stays well inside the 50-character column.
constexpr int SaltBytes = 8;
// 18 bytes encode to exactly 24 base64 characters, and 8 salt bytes to 11. With the marker, "5cwg"
// (250000 in base 36) and two separators, a value is 45 characters.
constexpr int KeyBytes = 18;

// About 50-100 ms on a current desktop. Each value carries its own count, so
// raising this later leaves existing hashes valid.
constexpr int Iterations = 250000;

constexpr auto Base64Options =
    QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals;

struct Parsed
{
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

QByteArray derive(const QByteArray &password, const QByteArray &salt, int iterations)
{
    // Room for the key is sized first; PKCS5_PBKDF2_HMAC fills all of it.
    QByteArray key(KeyBytes, Qt::Uninitialized);
    const int ok = PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                                     reinterpret_cast<const unsigned char *>(salt.constData()),
                                     int(salt.size()), iterations, EVP_sha256(), KeyBytes,
                                     reinterpret_cast<unsigned char *>(key.data()));
    // OpenSSL returns 1 on success; anything else becomes a CryoError rather than a partly filled
    // key.
    if (ok != 1)
        throw CryoError(QStringLiteral("Unable to compute the password hash"));
    return key;
}

std::optional<QByteArray> decodeExact(const QString &text, int bytes)
{
    const QByteArray encoded = text.toLatin1();
    // Only the canonical unpadded form is accepted, so one key has one text.
    if (encoded.isEmpty() || encoded.contains('='))
        return std::nullopt;
    // Rejects any character outside the base64 alphabet instead of skipping it.
    auto result = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    // Re-encoding must reproduce the text, which rejects forms that decode to the same bytes but
    // end in different trailing bits.
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok
        || result.decoded.size() != bytes
        || result.decoded.toBase64(Base64Options) != encoded)
        return std::nullopt;
    return result.decoded;
}

std::optional<Parsed> parse(const QString &stored)
{
    if (!stored.startsWith(Marker))
        return std::nullopt;
    const QStringList parts = stored.mid(Marker.size()).split(QLatin1Char('$'));
    if (parts.size() != 3)
        return std::nullopt;

    // QString::toLongLong would also accept signs and spaces.
    const QString &count = parts.at(0);
    // Six base-36 digits can reach 2176782335, above INT_MAX, so the range check below is still
    // needed.
    if (count.isEmpty() || count.size() > 6)
        return std::nullopt;
    for (const QChar c : count) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9'))
              || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))))
            return std::nullopt;
    }
    bool ok = false;
    const qlonglong iterations = count.toLongLong(&ok, 36);
    // A count of zero is refused as well as an overflow.
    if (!ok || iterations < 1 || iterations > INT_MAX)
        return std::nullopt;

    const auto salt = decodeExact(parts.at(1), SaltBytes);
    const auto key = decodeExact(parts.at(2), KeyBytes);
    if (!salt || !key)
        return std::nullopt;
    return Parsed{int(iterations), *salt, *key};
}

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    // The length is not secret enough to hide; the contents are compared in
    // constant time.
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace

namespace PasswordHash {

QString hash(const QString &password)
{
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    // Fresh random salt for every hash, so the same password gives a different stored value each
    // time.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), SaltBytes) != 1)
        throw CryoError(QStringLiteral("Unable to generate a random salt"));
    const QByteArray key = derive(password.toUtf8(), salt, Iterations);
    // The current iteration count is stored in the value, so verify keeps using the count each
    // value was made with.
    return Marker + QString::number(Iterations, 36) + QLatin1Char('$')
        + QString::fromLatin1(salt.toBase64(Base64Options)) + QLatin1Char('$')
        + QString::fromLatin1(key.toBase64(Base64Options));
}

bool isHashed(const QString &stored)
{
    // A clear or malformed value gives false.
    return parse(stored).has_value();
}

bool verify(const QString &typed, const QString &stored)
{
    if (stored.isEmpty())
        return typed.isEmpty();
    if (stored.startsWith(Marker)) {
        const auto parsed = parse(stored);
        // A marked but malformed value never falls back to a clear-text compare.
        if (!parsed)
            return false;
        return sameBytes(derive(typed.toUtf8(), parsed->salt, parsed->iterations), parsed->key);
    }
    // Older clear values are compared by their UTF-8 bytes.
    return sameBytes(typed.toUtf8(), stored.toUtf8());
}

bool needsRehash(const QString &stored)
{
    if (stored.isEmpty())
        return false;
    const auto parsed = parse(stored);
    // For example, a clear value, or "$p5$1000$..." with a count below 250000, needs rehashing.
    return !parsed || parsed->iterations < Iterations;
}

QString forStorage(const QString &typed)
{
    // An empty entry stays empty rather than hashing the empty string, so verify keeps treating it
    // as no password.
    return typed.isEmpty() ? QString() : hash(typed);
}

} // namespace PasswordHash
