#pragma once
// What the platform's stand-in services share: the one installed object the game asks for (a default
// until something else is installed), and a test fake's record of the calls that reached it.

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The services of kind `T` the game uses; a `Default` until something else is set (nullptr puts it back).
template <class T, class Default>
struct InstalledServices {
    static std::shared_ptr<T> get() { return slot(); }
    static void set(std::shared_ptr<T> services) {
        slot() = services ? std::move(services) : std::make_shared<Default>();
    }

private:
    static std::shared_ptr<T>& slot() {
        static std::shared_ptr<T> services = std::make_shared<Default>();
        return services;
    }
};

// A fake's calls in order; `Call` has an `operation` name.
template <class Call>
class RecordedCalls {
public:
    const std::vector<Call>& calls() const { return _calls; }
    int count_calls(const std::string& operation) const {
        return int(
            std::count_if(_calls.begin(), _calls.end(), [&](const Call& c) { return c.operation == operation; }));
    }
    void clear_calls() { _calls.clear(); }

protected:
    std::vector<Call> _calls;
};
