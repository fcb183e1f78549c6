#include "platform/Worker.hpp"

namespace torvia {

Task<void> Worker::runVoid(std::function<void()> job) {
    std::function<bool()> asBool = [job = std::move(job)] { job(); return true; };
    co_await startThread<bool>(std::move(asBool));
}

} // namespace torvia
