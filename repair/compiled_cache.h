#pragma once
// What the repair derives from the dictionaries, compiled into one file under the user's cache
// directory and mapped from there on later runs: for each language of a layout pair, its word
// filter, the smaller filter that confirms it, and its letter model. The file names the layouts and
// the dictionaries it was built from (path, size, time of change) and carries a checksum; a file
// that does not match is built again.

#include "repair/language.h"
#include "repair/letter_model.h"
#include "repair/word_filter.h"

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
    // The languages' dictionaries, each found in the first of `dirs` that has it. Throws
    // DictionaryMissing naming the Debian packages of those not found.
    static std::vector<DictionaryFiles> locate(const std::vector<Language>& languages,
                                               const std::vector<std::string>& dirs);

    // What a cache built from `files` for `layouts` is known by: the layouts' names, and each
    // file's path, size and time of change.
    static std::string key_of(const std::string& layouts,
                              const std::vector<DictionaryFiles>& files);

    // The cache file at `path` when it is whole and was built for `languages` from the
    // dictionaries of `key`.
    static std::optional<CompiledCache> load(const std::vector<Language>& languages,
                                             const std::string& path, const std::string& key);

    // Built from the dictionaries now, in memory.
    static CompiledCache build(const std::vector<Language>& languages,
                               const std::vector<DictionaryFiles>& files, const std::string& key);

    // Writes it to `path` through a temporary file beside it and a rename, so that a reader
    // (or another writer) sees the old file or the new one, never part of one. False when
    // it cannot be written; the cache then lasts this run only.
    bool store(const std::string& path) const;

    WordFilter filter(std::size_t language) const noexcept;
    // The filter that confirms what `filter` says yes to (WordFilter::recheck).
    WordFilter check(std::size_t language) const noexcept;
    std::span<const float> model(std::size_t language) const noexcept;

private:
    struct Storage;

    explicit CompiledCache(std::shared_ptr<const Storage> storage) : storage_(std::move(storage)) {}

    std::shared_ptr<const Storage> storage_;
};

} // namespace nimbra::repair
