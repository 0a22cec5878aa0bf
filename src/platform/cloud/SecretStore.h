#pragma once

#include <QString>
#include <functional>
#include <optional>

// Keeps passwords out of every file: the desktop's keyring in the application, a fake in
// tests. Answers arrive later on the calling thread.
class SecretStore {
public:
    enum class Failure { notFound, unavailable };
    struct Result {
        std::optional<QString> secret; // set when reading succeeded
        std::optional<Failure> failure;
    };

    virtual ~SecretStore() = default;

    virtual void read(const QString &key, std::function<void(Result)> done) = 0;
    // Writes or replaces; the result carries no secret.
    virtual void write(const QString &key, const QString &secret, std::function<void(Result)> done) = 0;
};
