#pragma once

#include <QString>

// Account passwords as kept in USERACCOUNT.PWD (at most 50 characters).
//
// A stored value is one of:
//   - empty: the account has no password;
//   - "$p5$<iterations base36>$<salt>$<key>": PBKDF2-HMAC-SHA256 with unpadded
//     base64 salt and derived key;
//   - anything else: a clear password left over from older databases, which
//     is replaced by the hashed form the next time the password is saved.
namespace PasswordHash {

// A fresh salted hash of the password (taken as UTF-8). Throws CryoError when
// the crypto library cannot produce a salt or a key.
QString hash(const QString &password);

// True when the value carries the hash marker and parses.
bool isHashed(const QString &stored);

// Whether the typed text matches the stored value; see above for the forms.
// A value that starts with the marker but does not parse never matches.
bool verify(const QString &typed, const QString &stored);

// True for a value that should be stored anew once its password is known:
// a clear password, or a hash with fewer iterations than new ones get.
bool needsRehash(const QString &stored);

// The value to store for a typed password: empty for no password, else hash().
QString forStorage(const QString &typed);

} // namespace PasswordHash
