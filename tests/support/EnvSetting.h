// An environment variable set for the length of a test and put back as it was.
#pragma once

#include <cstdlib>
#include <string>

namespace pelorin_test {

// Sets (or, with null, removes) an environment variable and puts it back as it was.
class EnvSetting {
public:
    EnvSetting(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvSetting() {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    EnvSetting(const EnvSetting&) = delete;
    EnvSetting& operator=(const EnvSetting&) = delete;

private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

}  // namespace pelorin_test
