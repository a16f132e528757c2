#pragma once

#include <QString>

// The database password is never built in nor kept in the settings files: it
// comes from the environment variable ISC_PASSWORD or, failing that, from the
// file "db.credentials" in the program folder, which must be readable by its
// owner only (its first line is the password).
namespace DbCredentials {

struct Password
{
    QString password;
    // Why the credentials file was passed over, for the caller to show when
    // the connection then fails; empty when it was read or is absent.
    QString ignoredBecause;
};

Password read(const QString &programFolder);
QString credentialsFile(const QString &programFolder);

}
