// tests/core/env_scope.h: an environment variable set for one scope, and put back as it was after.
#pragma once

#include <cstdlib>
#include <string>

class EnvScope {
public:
    EnvScope(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old, hadValue_ = true;
        setenv(name, value, 1);
    }
    ~EnvScope() {
        if (hadValue_) {
            setenv(name_.c_str(), saved_.c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

private:
    std::string name_, saved_;
    bool hadValue_ = false;
};
