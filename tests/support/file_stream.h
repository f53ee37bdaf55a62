#pragma once
// A file read through the TStream interface, the way a DVD title is read: for tests of "stream:"
// sources. Header-only, for the test programs that link the engine's streams.
#include "engine/streams/stream.h"

#include <filesystem>
#include <fstream>

namespace vc::test {

class FileStream final : public TStream {
public:
    explicit FileStream(const std::filesystem::path& file) : in_(file, std::ios::binary) {}

    int32_t Read(void* buffer, int32_t count) override {
        in_.read(static_cast<char*>(buffer), count);
        const auto n = static_cast<int32_t>(in_.gcount());
        in_.clear(); // a short read at the end leaves the stream usable for seeks
        return n;
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        in_.clear();
        in_.seekg(offset, origin == TSeekOrigin::soBeginning ? std::ios::beg
                          : origin == TSeekOrigin::soCurrent ? std::ios::cur
                                                             : std::ios::end);
        return in_ ? static_cast<int64_t>(in_.tellg()) : -1;
    }

private:
    std::ifstream in_;
};

} // namespace vc::test
