// Byte blocks for pixels and file contents; running out of memory is the program's own error,
// never a crash. Large blocks are advised onto huge pages, so filling them costs few page faults.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "image/system/errors.h"
#include "image/system/platform.h"

namespace vorlane {

// The one allocation gate: runs `step`, and running out of memory in it (std::bad_alloc, or a size
// past what a vector can hold) becomes the program's own error, never a crash.
template <typename Step>
auto withMemory(Step&& step) -> decltype(step())
{
    try {
        return step();
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory(kMsgOutOfMemory);
    } catch (const std::length_error&) {
        throw EOutOfMemory(kMsgOutOfMemory);
    }
}

// Below this a block is not worth the advice.
inline constexpr std::uint64_t kHugePageAdviceBytes = std::uint64_t{4} << 20;

// A zero-filled block. The advice is given before the zeros are written, so the fill itself
// already lands on huge pages.
inline std::vector<std::uint8_t> allocateZeroed(std::uint64_t bytes)
{
    return withMemory([&] {
        std::vector<std::uint8_t> block;
        if (bytes >= kHugePageAdviceBytes) {
            block.reserve(static_cast<std::size_t>(bytes));
            sys::adviseHugePages(block.data(), block.capacity());
        }
        block.resize(static_cast<std::size_t>(bytes));
        return block;
    });
}

// A block whose bytes are left as the allocator gives them, for buffers that are written in full
// before they are read.
class UninitialisedBytes {
public:
    UninitialisedBytes() = default;
    explicit UninitialisedBytes(std::size_t size) : size_(size)
    {
        withMemory([&] { data_.reset(new std::uint8_t[size]); });  // default-initialised: no fill
        if (size >= kHugePageAdviceBytes)
            sys::adviseHugePages(data_.get(), size);
    }
    UninitialisedBytes(UninitialisedBytes&& other) noexcept
        : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0))
    {
    }
    UninitialisedBytes& operator=(UninitialisedBytes&& other) noexcept
    {
        data_ = std::move(other.data_);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }

    std::uint8_t* data() { return data_.get(); }
    const std::uint8_t* data() const { return data_.get(); }
    std::size_t size() const { return size_; }

private:
    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t size_ = 0;
};

// The bytes of a bitmap's pixels: a zero-filled vector handed over by a decoder, or a block left
// unfilled for a reader that writes every byte of it.
class PixelStore {
public:
    PixelStore() = default;
    explicit PixelStore(std::vector<std::uint8_t> bytes) : vector_(std::move(bytes)) {}
    static PixelStore unfilled(std::size_t size)
    {
        PixelStore store;
        store.block_ = UninitialisedBytes(size);
        return store;
    }

    std::uint8_t* data() { return block_.size() > 0 ? block_.data() : vector_.data(); }
    const std::uint8_t* data() const { return block_.size() > 0 ? block_.data() : vector_.data(); }
    std::size_t size() const { return block_.size() > 0 ? block_.size() : vector_.size(); }

private:
    std::vector<std::uint8_t> vector_;
    UninitialisedBytes block_;
};

} // namespace vorlane
