#pragma once

#include <QString>
#include <stdexcept>

// Every failure a command does not handle travels as this, carrying the text
// the user sees in the standard error box.
class CryoError : public std::runtime_error
{
public:
    explicit CryoError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// A settings or log file the platform refused to write.
class IniWriteError : public CryoError
{
public:
    explicit IniWriteError(const QString &path)
        : CryoError(QStringLiteral("Unable to write to %1").arg(path)), m_path(path) {}
    const QString &path() const { return m_path; }

private:
    QString m_path;
};
