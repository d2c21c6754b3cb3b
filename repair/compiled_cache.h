#pragma once
// What the repair derives from the dictionaries, compiled into one file under the user's cache
// directory and mapped from there on later runs: for each language of a layout pair, its word
// filter and its letter model. The file names the dictionaries it was built from (path, size,
// time of change) and carries a checksum; a file that does not match is built again.

#include "layout_pair.h"
#include "letter_model.h"
#include "word_filter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace nimbra::repair {

// The .aff and .dic files of a dictionary.
struct DictionaryFiles {
    std::string aff;
    std::string dic;
};

class CompiledCache {
public:
    // The two languages' dictionaries, found in the first of `dirs` that has them. Throws
    // DictionaryMissing naming the Debian packages of those not found.
    static std::array<DictionaryFiles, 2> locate(const LayoutPair& pair,
                                                 const std::vector<std::string>& dirs);

    // What a cache built from `files` is known by: each file's path, size and time of change.
    static std::string key_of(const std::array<DictionaryFiles, 2>& files);

    // The cache file at `path` when it is whole and was built for `pair` from the dictionaries
    // of `key`.
    static std::optional<CompiledCache> load(const LayoutPair& pair, const std::string& path,
                                             const std::string& key);

    // Built from the dictionaries now, in memory.
    static CompiledCache build(const LayoutPair& pair, const std::array<DictionaryFiles, 2>& files,
                               const std::string& key);

    // Writes it to `path` through a temporary file beside it and a rename, so that a reader
    // (or another writer) sees the old file or the new one, never part of one. False when
    // it cannot be written; the cache then lasts this run only.
    bool store(const std::string& path) const;

    WordFilter filter(std::size_t language) const noexcept;
    std::span<const float> model(std::size_t language) const noexcept;

private:
    struct Storage;

    explicit CompiledCache(std::shared_ptr<const Storage> storage) : storage_(std::move(storage)) {}

    std::shared_ptr<const Storage> storage_;
};

} // namespace nimbra::repair
