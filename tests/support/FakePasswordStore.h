#pragma once

#include "link/online/PasswordStore.h"

#include <map>

// A keychain in memory; `available` and `writable` make it refuse as a locked
// or missing keychain does.
struct FakePasswordStore : online::PasswordStore {
    bool available = true;
    bool writable = true;
    std::map<QString, QString> values;
    std::optional<QString> Read(const QString &k) override
    {
        auto it = values.find(k);
        return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    bool Write(const QString &k, const QString &v) override
    {
        if (writable)
            values[k] = v;
        return writable;
    }
    bool Available() override { return available; }
};
